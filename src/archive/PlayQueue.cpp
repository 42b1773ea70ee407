/*
 * Finds the next row by asking the marks for the first checked one, and keeps a stop request until
 * the next Advance clears it.
 */
#include "PlayQueue.h"

int TPlayQueue::Advance(TMarks& marks, int currentRow)
{
    if (m_stopRequested || marks.FirstChecked() < 0) {
        m_stopRequested = false;
        return -1;
    }
    int row = marks.FirstChecked();
    if (currentRow >= 0 && row == currentRow) {
        marks.Uncheck(row);
        row = marks.FirstChecked();
    }
    return row;
}

void TPlayQueue::Stop(TMarks& marks, int currentRow)
{
    if (currentRow >= 0)
        marks.Uncheck(currentRow);
    m_stopRequested = true;
}
