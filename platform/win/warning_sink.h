// How the desktop services report what they could not do (warnings.cpp).
#pragma once

#include <string>

namespace win::detail {

// True when a sink watches: only then is a warning's text worth making.
bool Watched();
// Gives text to the sink, unless it was given already in this scope.
void Warn(const std::string& text);
// "cannot VERB NAME[ PURPOSE]: REASON" ("cannot open orders.log for
// writing: Is a directory"): the file by its name, or (name null) by the
// path of the open descriptor fd; the reason from errno value error (0:
// "it failed"). Nothing when no sink watches.
void WarnAboutFile(const char* verb, const char* name, int fd, int error, const char* purpose = "");

}  // namespace win::detail
