// The nearest known word by edit distance (an adjacent swap counts as one
// edit), for the suggestions of misspelt commands, options and handlers.
#include "nearest.h"

#include <algorithm>

#include "common/ascii.h"

namespace dizez::tool {
namespace {

// Optimal string alignment distance.
size_t Distance(const std::string& a, const std::string& b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::string Nearest(const std::string& word, const std::vector<std::string>& candidates) {
  const std::string wanted = ascii::Lowered(word);
  std::string best;
  size_t bestDistance = 0;
  for (const std::string& candidate : candidates) {
    const std::string known = ascii::Lowered(candidate);
    // A beginning of a longer word is meant as that word.
    size_t distance = known.size() > wanted.size() && wanted.size() >= 3 &&
                              known.compare(0, wanted.size(), wanted) == 0
                          ? 1
                          : Distance(wanted, known);
    // Close enough: about a third of the word may be wrong.
    const size_t allowed = std::max<size_t>(1, std::max(wanted.size(), known.size()) / 3);
    if (distance > allowed) continue;
    if (best.empty() || distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates) {
  const std::string nearest = Nearest(word, candidates);
  return nearest.empty() ? "" : " (did you mean " + nearest + "?)";
}

}  // namespace dizez::tool
