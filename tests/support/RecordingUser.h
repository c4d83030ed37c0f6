/*
 * Test double for user interaction that appends every message, question and wait to shown in call
 * order, so a test can inspect the entries or Count them by kind afterwards.
 */
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "framework/UserInteraction.h"

namespace trondel::test {

// Records every box and question; answers questions from a script (No once it runs out).
class RecordingUser : public IUserInteraction {
public:
    struct Shown {
        std::string kind;  // "message", "question", "wait"
        std::string title;
        std::string text;
        MessageIcon icon = MessageIcon::None;
        int ms = 0;
    };

    std::vector<Shown> shown;
    std::deque<bool> answers;

    void ShowMessage(const std::string& title, const std::string& text, MessageIcon icon) override {
        shown.push_back({"message", title, text, icon, 0});
    }
    // The last argument is ignored; the answer comes only from the front of answers, or is false
    // once answers is empty.
    bool AskYesNo(const std::string& title, const std::string& text, MessageIcon icon, bool) override {
        shown.push_back({"question", title, text, icon, 0});
        if (answers.empty())
            return false;
        bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void Wait(int ms) override { shown.push_back({"wait", "", "", MessageIcon::None, ms}); }
    size_t Count(const std::string& kind) const {
        size_t n = 0;
        for (const auto& s : shown)
            n += s.kind == kind;
        return n;
    }
};

}  // namespace trondel::test
