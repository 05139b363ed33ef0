#pragma once
// Collects the message boxes shown while the object lives (answering each with
// its default button, or with the answer set) instead of showing them.

#include "GMessags.h"

#include <QStringList>

namespace kvorix::testkit {

class CapturedMessages {
public:
    CapturedMessages()
    {
        m_previous = setMessageHandler([this](const TMessageRequest &r) -> std::optional<TMsgButton> {
            texts << r.text;
            return answer ? *answer : r.defaultButton;
        });
    }
    ~CapturedMessages() { setMessageHandler(m_previous); }
    CapturedMessages(const CapturedMessages &) = delete;
    CapturedMessages &operator=(const CapturedMessages &) = delete;

    QStringList texts;                // as the boxes would show them
    std::optional<TMsgButton> answer; // the button every box answers; its default when unset

private:
    TMessageHandler m_previous;
};

} // namespace kvorix::testkit
