#pragma once

#include <QString>

// The green theme. Every sheet is constant: neither the settings nor the language
// change it. Only the main window's widgets carry sheets; dialogs and message boxes
// keep the application's style.

// Button sheets by kind: "primary", "secondary" or "danger" (exact spelling);
// any other kind gives an empty sheet.
QString get_button_style(const QString &button_type = QStringLiteral("primary"));

QString get_tab_widget_style();
QString get_status_bar_style();  // the status log text area, not the window's status bar
QString get_progress_bar_style();
QString get_group_box_style();
QString get_input_style();
QString get_list_widget_style();
QString get_checkbox_style();
QString get_combo_box_style();

// Set on the central widget only, so message boxes parented to the window keep their look.
extern const QString PAGE_STYLE;
// The monitor state label while monitoring counts as running / stopped.
extern const QString RUNNING_LABEL_STYLE;
extern const QString STOPPED_LABEL_STYLE;
// The start button after the automatic start at construction / after Start Monitor.
extern const QString GRADIENT_RUNNING_BUTTON_STYLE;
extern const QString LIGHT_GREEN_RUNNING_BUTTON_STYLE;
// Captions in front of an input.
extern const QString CAPTION_LABEL_STYLE;
// The application information label of the Settings page.
extern const QString INFO_LABEL_STYLE;
