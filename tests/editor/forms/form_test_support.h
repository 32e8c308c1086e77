// What the property dialogs' tests share: the binder's assigners, message boxes answered in place
// of the window, and the boxes asked so far.
#pragma once

#include <string>
#include <vector>

#include "automation/binder/data_binder.h"
#include "ui/forms/mbox.h"

namespace quorix::forms_test {

inline void EnsureAssigners() {
  static const bool registered = (RegisterDataBinderAssigners(), true);
  (void)registered;
}

// Answers every box with one answer and keeps the texts, for as long as it lives.
class TBoxAnswers {
 public:
  explicit TBoxAnswers(int answer) {
    _previous = SetMessageBoxAnswerer([this, answer](const std::string& text, const std::string&, int flags) {
      texts.push_back(text);
      this->flags.push_back(flags);
      return answer;
    });
  }
  ~TBoxAnswers() { SetMessageBoxAnswerer(_previous); }
  TBoxAnswers(const TBoxAnswers&) = delete;
  TBoxAnswers& operator=(const TBoxAnswers&) = delete;

  std::vector<std::string> texts;
  std::vector<int> flags;

 private:
  TMessageBoxAnswerer _previous;
};

}  // namespace quorix::forms_test
