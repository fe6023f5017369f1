// Streams for the user-interface faces in tests: what a face writes, read
// back as text, and what the user types, given in advance.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <utility>

namespace wintest {

class Capture {
 public:
  Capture() : file_(::open_memstream(&data_, &size_)) {}
  ~Capture() {
    std::fclose(file_);
    std::free(data_);
  }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  FILE* file() { return file_; }
  std::string Text() {
    std::fflush(file_);
    return std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  FILE* file_;
};

// An empty text is an input that is at its end at once.
class Typed {
 public:
  explicit Typed(std::string text) : text_(std::move(text)) {
    if (text_.empty()) text_.push_back('\0');
    file_ = ::fmemopen(text_.data(), text_.size(), "r");
    if (text_ == std::string(1, '\0')) std::fgetc(file_);
  }
  ~Typed() { std::fclose(file_); }
  Typed(const Typed&) = delete;
  Typed& operator=(const Typed&) = delete;
  FILE* file() { return file_; }

 private:
  std::string text_;
  FILE* file_;
};

}  // namespace wintest
