// The KxLoader dialog template: every control with its id, kind, caption and
// rectangle in dialog units, in creation (tab) order.
#pragma once

#include <span>

// PathField: a read-only edit with a drop-down of the last files read.
enum class ControlKind {
    Radio, PushButton, DefaultPushButton, ListBox, Text, GroupBox, Edit, ReadOnlyEdit, PathField, CheckBox, ProgressBar
};

struct DialogUnitRect {
    int x, y, width, height;
};

struct ControlTemplate {
    int id;  // negative for the plain labels that have no id
    ControlKind kind;
    const char* caption;  // Windows-1252
    DialogUnitRect rect;
};

// Client area of the dialog in dialog units.
constexpr int kDialogWidthDu = 582;
constexpr int kDialogHeightDu = 401;

// Caption of the window and of every message box.
constexpr const char* kDialogTitle = "KxLoader";

std::span<const ControlTemplate> DialogControls();
