// `dizez log follow --sqlite DB`: each entry a row of "entries" with its
// host (--host, or this machine's name) and its log's row of "logs", which
// moves past each batch in the batch's own transaction. So an entry is in
// the database once: an entry before where the log's row says it was read
// to is there already (a follower restarted after a kill between the
// commit and the state's save, or an import of the same log, read it), and
// an import (`log show --sqlite`) after the follower adds only what it
// did not read.
#include <cstdio>

#include "follow_output.h"
#include "log_database.h"
#include "rfc5424.h"

namespace dizez::tool {
namespace {

class SqliteOutput : public FollowOutput {
 public:
  SqliteOutput(const std::string& path, std::string host, StateWriter state)
      : db_(path), host_(std::move(host)), state_(std::move(state)) {}

  void Put(const std::string& file, const logs::Entry& entry, const FollowMark& after) override {
    ImportedLog& log = LogOf(file, after);
    if (entry.offset >= log.offset) {
      db_.Put(file, host_, log.id, entry);
      log.format = logs::FormatName(entry.format);
    }
    Moved(after);
  }
  void Pass(const FollowMark& after) override { Moved(after); }

  void Flush() override {
    if (log_ && log_->offset > saved_) {
      // A file no longer under its name keeps no hash: an import of it
      // later reads it as a new log.
      log_->hash = LogCheckHash(path_, log_->offset, log_->device, log_->inode).value_or(0);
      db_.SaveLog(*log_);
      saved_ = log_->offset;
    }
    db_.Commit();
    if (moved_) state_.Save(last_);
    moved_ = false;
  }
  void Close(bool) override { Flush(); }

 private:
  // The row of the log the follower reads, found or made at its first
  // entry: the latest of its file that still holds the bytes it was read
  // to, else a new one.
  ImportedLog& LogOf(const std::string& file, const FollowMark& at) {
    if (log_ && log_->device == at.device && log_->inode == at.inode) return *log_;
    Flush();
    db_.Begin();
    std::optional<ImportedLog> found = db_.FindLog(at.device, at.inode, file);
    if (found && LogCheckHash(file, found->offset, at.device, at.inode) != found->hash) {
      found.reset();
    }
    if (!found) found = ImportedLog{0, file, host_, at.device, at.inode, "", 0, 0};
    found->file = file;
    found->host = host_;
    db_.SaveLog(*found);
    log_ = found;
    path_ = file;
    saved_ = log_->offset;
    return *log_;
  }

  void Moved(const FollowMark& after) {
    last_ = after;
    moved_ = true;
    if (log_ && log_->device == after.device && log_->inode == after.inode &&
        after.offset > log_->offset) {
      log_->offset = after.offset;
    }
  }

  LogDatabase db_;
  std::string host_;
  StateWriter state_;
  std::optional<ImportedLog> log_;
  std::string path_;
  uint64_t saved_ = 0;  // the offset the row has in the database
  FollowMark last_;
  bool moved_ = false;
};

}  // namespace

std::unique_ptr<FollowOutput> MakeSqliteOutput(const std::string& path, const std::string& host,
                                               StateWriter state) {
  return std::make_unique<SqliteOutput>(path, host.empty() ? ThisHostName() : host,
                                        std::move(state));
}

}  // namespace dizez::tool
