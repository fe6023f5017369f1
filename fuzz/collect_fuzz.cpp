// Fuzzes what the collector's end reads from the network: any bytes, as
// the line rsyslog hands `log collect` and as the message in it, are read
// or refused without harm; and an entry of texts the input chooses, made
// into the shipped message and the line around it, reads back with the
// same host and texts.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "json_fields.h"
#include "log_tools.h"
#include "rfc5424.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
  std::abort();
}

void Expect(const dizez::tool::JsonFields& params, const char* name, const std::string& want,
            const std::string& message) {
  const std::string* got = dizez::tool::FindField(params, name);
  if (got == nullptr || *got != want) Fail(name, message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  dizez::tool::ParseJsonFields(bytes);
  dizez::tool::ParseRfc5424(bytes);

  // The texts of an entry: the input cut at its zero bytes.
  std::vector<std::string> texts(4);
  size_t k = 0;
  for (const char c : bytes) {
    if (c == '\0') {
      k = (k + 1) % texts.size();
    } else {
      texts[k] += c;
    }
  }
  dizez::logs::Entry entry;
  entry.timestamp = "Tue Mar 08 14:05:09 1994";
  entry.time = *dizez::logs::ParseTimestamp(entry.timestamp);
  entry.module = texts[0];
  entry.procedure = texts[1];
  entry.logText = texts[2];
  entry.message = texts[3];
  entry.response = "RETRY";
  const std::string raw =
      dizez::tool::FormatRfc5424(entry, dizez::tool::ShipContext{"desk1", texts[0], "L"});
  const auto shipped = dizez::tool::ParseRfc5424(raw);
  if (!shipped || shipped->host != "desk1") Fail("the message does not read back", raw);
  Expect(shipped->params, "module", dizez::tool::AsUtf8(texts[0]), raw);
  Expect(shipped->params, "procedure", dizez::tool::AsUtf8(texts[1]), raw);
  Expect(shipped->params, "logtext", dizez::tool::AsUtf8(texts[2]), raw);
  Expect(shipped->params, "file", dizez::tool::AsUtf8(texts[0]), raw);
  if (shipped->message != dizez::tool::AsUtf8(texts[3])) Fail("the message text differs", raw);

  std::string line = "{\"hostname\":\"desk1\",\"raw\":";
  dizez::tool::AppendJsonString(line, raw);
  line += "}";
  const auto fields = dizez::tool::ParseJsonFields(line);
  if (!fields) Fail("the line does not read back", line);
  Expect(*fields, "raw", raw, line);
  return 0;
}
