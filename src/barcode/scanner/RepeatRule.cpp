#include "barcode/scanner/RepeatRule.h"

bool RepeatRule::frameArrived()
{
    ++m_frameCount;
    // Before the first lookup there is nothing to pause after.
    return !m_lookedUp || m_frameCount > pauseFrames;
}

std::optional<QString> RepeatRule::offer(const QString &code)
{
    // No code, or no valid first digit: the frame does not count.
    if (code.isEmpty() || code.startsWith(QLatin1Char('/')))
        return std::nullopt;
    if (m_segment == 1) {
        if (code == m_last1) {
            m_last1.clear();
            return code;
        }
        m_last1 = code;
        return std::nullopt;
    }
    if (code != m_last1) {
        m_last2.clear();
        m_last1 = code;
    } else if (code == m_last2) {
        m_last1.clear();
        m_last2.clear();
        return code;
    } else {
        m_last2 = code;
    }
    return std::nullopt;
}

void RepeatRule::lookupStarted()
{
    m_frameCount = 0;
    m_lookedUp = true;
}
