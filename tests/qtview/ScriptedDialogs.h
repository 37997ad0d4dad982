// Modal dialogs answered by the test instead of the user: messages are
// recorded, file choices come from a queue (an empty queue or a null answer
// cancels).
#pragma once

#include "loader/qt/ModalDialogs.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

struct ScriptedDialogs : ModalDialogs {
    struct FileRequest {
        QString title;
        QString filter;
        QString folder;
    };

    void ShowMessage(QWidget*, const QString& text) override {
        messages.append(text);
        if (onMessage) onMessage(text);
    }
    bool AskYesNo(QWidget*, const QString& text) override {
        questions.append(text);
        questionOpen = true;
        const int withdrawnBefore = withdrawn;
        if (onQuestion) onQuestion(text);
        questionOpen = false;
        if (withdrawn != withdrawnBefore || yesNoAnswers.empty()) return false;
        const bool yes = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return yes;
    }
    void WithdrawQuestion() override {
        if (questionOpen) ++withdrawn;
    }
    std::optional<QString> ChooseOpenFile(QWidget*, const QString& title, const QString& filter,
                                          const QString& folder) override {
        fileRequests.push_back({title, filter, folder});
        if (fileAnswers.empty()) return std::nullopt;
        const QString answer = fileAnswers.front();
        fileAnswers.pop_front();
        if (answer.isNull()) return std::nullopt;
        return answer;
    }

    QStringList messages;
    std::function<void(const QString&)> onMessage;
    QStringList questions;  // answered from yesNoAnswers, No when none is left
    bool questionOpen = false;
    int withdrawn = 0;  // questions withdrawn while open: they take no answer
    std::deque<bool> yesNoAnswers;
    std::function<void(const QString&)> onQuestion;
    std::vector<FileRequest> fileRequests;
    std::deque<QString> fileAnswers;  // a null string cancels
};
