#include "ui/uZoneHistory.h"

#include "model/uZoneDocument.h"

TZoneHistory::TZoneHistory(TZoneDocument& document, QObject* parent)
    : QUndoStack(parent), m_document(document)
{
    // Undoing back to the clean state makes the zone saved again; every other step leaves it
    // changed.
    connect(this, &QUndoStack::cleanChanged, &document, &TZoneDocument::SetSaved);
}
