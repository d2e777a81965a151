#pragma once

class QPushButton;
class QWidget;

// The right-aligned "&Save" and "&Cancel" buttons that every editing dialog ends with, named
// SaveBtn and CancelBtn. Returns the strip that holds them; the dialog connects them itself.
QWidget* SaveCancelStrip(QPushButton*& save, QPushButton*& cancel);

class QLineEdit;

// A box that shows a value worked out from others: read-only, out of the tab order, shaded.
void ShowAsDerived(QLineEdit* box);
