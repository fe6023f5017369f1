// The command-line parser, for the files that build or read a parser.
//
// The parser's header includes <iostream>, and with libstdc++ before GCC 13
// every file that does carries an object that sets the eight standard streams
// and the classic locale up while the program starts: 7% of what starting
// `dizez run SCRIPT` cost, for streams that only the parser could write to.
// Here the four narrow streams are declared without that object, and the tool
// sets them up (StandardStreams) before it builds a parser. A file that
// writes to the streams itself includes <iostream> before this header.
#pragma once

#include <ios>

#if defined(__GLIBCXX__) && defined(_GLIBCXX_RELEASE) && _GLIBCXX_RELEASE < 13 && \
    !defined(_GLIBCXX_IOSTREAM)
#define _GLIBCXX_IOSTREAM 1
#include <istream>
#include <ostream>

namespace std {
extern istream cin;
extern ostream cout;
extern ostream cerr;
extern ostream clog;
}  // namespace std
#endif

#include <CLI/CLI.hpp>

namespace dizez::tool {

// While one lives, the standard streams are set up (as <iostream> would
// have them from the start).
using StandardStreams = std::ios_base::Init;

}  // namespace dizez::tool
