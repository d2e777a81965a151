#pragma once

#include <QUndoStack>

class TZoneDocument;

// The zone's undo stack. Every edit of the zone is a step on it, which changes the zone through
// the zone document; the stack's clean state is the zone as last read or written, and the
// document's saved flag follows it.
class TZoneHistory : public QUndoStack
{
    Q_OBJECT

public:
    explicit TZoneHistory(TZoneDocument& document, QObject* parent = nullptr);

    TZoneDocument& Document() const { return m_document; }
    // Does `step` and keeps it for Undo; the stack owns it from then on.
    void Do(QUndoCommand* step) { push(step); }

private:
    TZoneDocument& m_document;
};
