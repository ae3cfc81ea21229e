#pragma once

#include <QString>

#include <optional>

// Decides when a code has been read often enough to look it up: three equal
// reads in a row (segment 0, accurate) or two (segment 1, fast), counting
// only frames that gave a code. After a lookup the next 99 frames are not
// decoded, so that the same code held in front of the camera is not taken
// again at once.
class RepeatRule
{
public:
    static constexpr int pauseFrames = 99;

    void setSegment(int segment) { m_segment = segment; }
    int segment() const { return m_segment; }

    // A frame arrived: whether it should be decoded.
    bool frameArrived();
    // A decoded frame's code: the code to look up, when this read completes a run.
    std::optional<QString> offer(const QString &code);
    // A lookup started: the pause begins.
    void lookupStarted();

    int frameCount() const { return m_frameCount; }

private:
    int m_segment = 0;
    int m_frameCount = 0;
    bool m_lookedUp = false;
    QString m_last1;
    QString m_last2;
};
