#pragma once

class QPushButton;
class QWidget;

// The right-aligned "&Save" and "&Cancel" buttons that every editing dialog ends with, named
// SaveBtn and CancelBtn. Returns the strip that holds them; the dialog connects them itself.
QWidget* SaveCancelStrip(QPushButton*& save, QPushButton*& cancel);
