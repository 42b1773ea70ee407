#pragma once

// The queue of check-marked recordings that play one after another. The marks themselves live in
// the list's model; the queue decides which row comes next and which mark a finished or stopped
// recording loses.
class TPlayQueue
{
public:
    struct TMarks
    {
        virtual ~TMarks() = default;
        virtual int FirstChecked() const = 0; // -1: none
        virtual void Uncheck(int row) = 0;
    };

    // The recording at currentRow (-1: none) has ended, or Play starts the marked ones: the row to
    // play next, or -1 when the queue is done (or a stop was asked for, which this consumes). The
    // row that has played loses its mark.
    int Advance(TMarks& marks, int currentRow);
    // Stop pressed while currentRow played: it leaves the queue, and the ending that follows
    // starts nothing.
    void Stop(TMarks& marks, int currentRow);
    bool StopRequested() const { return m_stopRequested; }

private:
    bool m_stopRequested = false;
};
