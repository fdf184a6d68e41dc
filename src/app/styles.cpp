#include "app/styles.h"

namespace {

// The gradient runs from top to bottom, as only y changes. A pressed button is normally hovered
// too, and both rules weigh the same, so :pressed has to stand after :hover to win.
const QString PRIMARY_BUTTON_STYLE = QStringLiteral(R"(
QPushButton {
    background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #00C851, stop: 1 #00A041);
    border: 0px;
    border-radius: 6px;
    color: white;
    font-weight: 600;
    padding: 10px 20px;
    font-size: 12px;
}
QPushButton:hover {
    background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #00D85A, stop: 1 #00B847);
}
QPushButton:pressed {
    background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #00A041, stop: 1 #008A35);
}
QPushButton:disabled {
    background: #e0e0e0;
    color: #999;
}
)");

// The 2px border is made up for by smaller padding: 8 + 2 = 10 and 18 + 2 = 20, the same as the
// borderless primary button with 10px and 20px. Change border and padding together, or buttons
// side by side differ in size.
const QString SECONDARY_BUTTON_STYLE = QStringLiteral(R"(
QPushButton {
    background: white;
    border: 2px solid #00C851;
    border-radius: 6px;
    color: #00C851;
    font-weight: 600;
    padding: 8px 18px;
    font-size: 12px;
}
QPushButton:hover {
    background: #f0f8f0;
    border-color: #00A041;
    color: #00A041;
}
QPushButton:pressed {
    background: #e8f5e8;
}
QPushButton:disabled {
    background: #f8f9fa;
    border-color: #e0e0e0;
    color: #999;
}
)");

// Uses the secondary button's border and padding, so a save and a reset button in one row match in
// height.
const QString DANGER_BUTTON_STYLE = QStringLiteral(R"(
QPushButton {
    background: white;
    border: 2px solid #dc3545;
    border-radius: 6px;
    color: #dc3545;
    font-weight: 600;
    padding: 8px 18px;
    font-size: 12px;
}
QPushButton:hover {
    background: #fff5f5;
    border-color: #c82333;
    color: #c82333;
}
QPushButton:pressed {
    background: #ffe6e6;
}
)");

// The :!selected on the hover rule matters: the rule stands last, so without it the selected tab
// would lose its own look under the pointer.
const QString TAB_WIDGET_STYLE = QStringLiteral(R"(
QTabWidget::pane {
    border: 2px solid #e0e0e0;
    border-radius: 8px;
    background-color: white;
}
QTabBar::tab {
    background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #f5f5f5, stop: 1 #e8e8e8);
    border: 1px solid #d0d0d0;
    border-radius: 8px;
    padding: 8px 16px;
    font-weight: 500;
    color: #555;
}
QTabBar::tab:selected {
    background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #ffffff, stop: 1 #f8f9fa);
    color: #00C851;
    font-weight: 600;
}
QTabBar::tab:hover:!selected {
    background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #f0f8f0, stop: 1 #e8f5e8);
    color: #00A041;
}
)");

// Focus changes the border's colour but not its width, so the text does not shift when the log is
// clicked. The font names are tried in order, with any monospace font as the last resort.
const QString STATUS_LOG_STYLE = QStringLiteral(R"(
QTextEdit {
    background-color: #f8f9fa;
    border: 2px solid #e0e0e0;
    border-radius: 8px;
    padding: 8px;
    font-family: Consolas, Monaco, monospace;
    font-size: 11px;
    color: #495057;
    selection-color: white;
    selection-background-color: #00C851;
}
QTextEdit:focus {
    border-color: #00C851;
}
)");

const QString PROGRESS_BAR_STYLE = QStringLiteral(R"(
QProgressBar {
    border: 2px solid #e0e0e0;
    border-radius: 8px;
    font-weight: 600;
    color: #495057;
    background-color: #f8f9fa;
    height: 24px;
    text-align: center;
}
QProgressBar::chunk {
    background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 0, stop: 0 #00C851, stop: 1 #00A041);
    border-radius: 6px;
}
)");

// The white background differs from the grey that PAGE_STYLE gives to widgets, which is why
// captions and check boxes placed inside are made transparent.
const QString GROUP_BOX_STYLE = QStringLiteral(R"(
QGroupBox {
    font-weight: 600;
    font-size: 13px;
    color: #495057;
    border: 2px solid #e0e0e0;
    border-radius: 8px;
    padding-top: 8px;
    background-color: white;
}
QGroupBox::title {
    left: 12px;
    padding: 0 8px 0 8px;
    background-color: white;
    color: #00C851;
}
)");

// The padding and 2px border are the same in each state; only colours change, so the field keeps
// its size when focused or disabled.
const QString INPUT_STYLE = QStringLiteral(R"(
QLineEdit {
    border: 2px solid #e0e0e0;
    border-radius: 6px;
    padding: 8px 12px;
    font-size: 12px;
    background-color: white;
    color: #495057;
}
QLineEdit:focus {
    border-color: #00C851;
    background-color: #f8fff8;
}
QLineEdit:disabled {
    background-color: #f8f9fa;
    color: #999;
    border-color: #e9ecef;
}
)");

// The selected rule stands after the hover rule, so a selected row stays solid green under the
// pointer.
const QString LIST_WIDGET_STYLE = QStringLiteral(R"(
QListWidget {
    border: 2px solid #e0e0e0;
    border-radius: 8px;
    background-color: white;
    selection-color: #00C851;
    selection-background-color: #e8f5e8;
    font-size: 12px;
    padding: 4px;
}
QListWidget::item {
    padding: 6px 8px;
    border-radius: 4px;
}
QListWidget::item:hover {
    background-color: #f0f8f0;
}
QListWidget::item:selected {
    background-color: #00C851;
    color: white;
}
)");

// Transparent, so a check box inside a white group box does not show the page grey as a box.
const QString CHECKBOX_STYLE = QStringLiteral(R"(
QCheckBox {
    font-size: 12px;
    color: #495057;
    background-color: transparent;
}
QCheckBox::indicator {
    width: 18px;
    height: 18px;
    border: 2px solid #e0e0e0;
    border-radius: 4px;
    background-color: white;
}
QCheckBox::indicator:checked {
    background-color: #00C851;
    border-color: #00C851;
}
QCheckBox::indicator:hover {
    border-color: #00C851;
}
)");

// Once ::drop-down is styled, Qt no longer draws the native arrow, so ::down-arrow needs a size
// and colour here too. The pop-up list is a view of its own, reached by the QAbstractItemView
// rule.
const QString COMBO_BOX_STYLE = QStringLiteral(R"(
QComboBox {
    border: 2px solid #e0e0e0;
    border-radius: 6px;
    padding: 6px 12px;
    background-color: white;
    color: #495057;
    font-size: 12px;
}
QComboBox:focus {
    border-color: #00C851;
    background-color: #f8fff8;
}
QComboBox::drop-down {
    border: 0px;
    width: 20px;
}
QComboBox::down-arrow {
    width: 12px;
    height: 8px;
    background-color: #00C851;
}
QComboBox QAbstractItemView {
    border: 2px solid #e0e0e0;
    border-radius: 6px;
    background-color: white;
    selection-color: #00C851;
    selection-background-color: #e8f5e8;
}
)");

}  // namespace

// The QWidget selector also matches subclasses, so child widgets get this grey and font unless
// their own sheet says otherwise. A sheet set on the child itself wins over this one.
const QString PAGE_STYLE = QStringLiteral(R"(
QWidget {
    background-color: #f8f9fa;
    font-family: Segoe UI, Arial, sans-serif;
}
)");

// Has the same font, padding and border width as STOPPED_LABEL_STYLE, so switching between the two
// changes colours without moving the layout. Keep both in step.
const QString RUNNING_LABEL_STYLE = QStringLiteral(R"(
QLabel {
    color: #00C851;
    font-weight: 600;
    font-size: 12px;
    padding: 4px 8px;
    background-color: #e8f5e8;
    border-radius: 4px;
    border: 1px solid #00C851;
}
)");

const QString STOPPED_LABEL_STYLE = QStringLiteral(R"(
QLabel {
    color: #dc3545;
    font-weight: 600;
    font-size: 12px;
    padding: 4px 8px;
    background-color: #ffe6e6;
    border-radius: 4px;
    border: 1px solid #dc3545;
}
)");

// Without a :pressed rule, the button keeps its hover look while held down.
const QString GRADIENT_RUNNING_BUTTON_STYLE = QStringLiteral(R"(
QPushButton {
    background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #28a745, stop: 1 #20c997);
    border: 0px;
    border-radius: 6px;
    color: white;
    font-weight: 600;
    padding: 10px 20px;
    font-size: 12px;
}
QPushButton:hover {
    background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #34ce57, stop: 1 #2dd4aa);
}
)");

// The light green of Start Monitor on the primary button's shape, so the button
// keeps its size and padding while monitoring runs.
const QString LIGHT_GREEN_RUNNING_BUTTON_STYLE = QStringLiteral(R"(
QPushButton {
    background-color: #90EE90;
    border: 0px;
    border-radius: 6px;
    color: #495057;
    font-weight: 600;
    padding: 10px 20px;
    font-size: 12px;
}
)");

// Transparent, so a caption inside a white group box does not show the page grey as a box.
const QString CAPTION_LABEL_STYLE =
    QStringLiteral("font-weight: 600; color: #495057; font-size: 12px; background-color: transparent;");

// Unlike the caption style, this has its own background and border, so the text stands out as a
// panel within a white group box.
const QString INFO_LABEL_STYLE = QStringLiteral(R"(
QLabel {
    font-size: 11px;
    color: #6c757d;
    padding: 8px;
    background-color: #f8f9fa;
    border-radius: 6px;
    border: 1px solid #e0e0e0;
}
)");

// The comparison is exact, so "Primary" matches nothing. An unknown type gives an empty text; set
// as a style sheet, it leaves the button with what it inherits from its parents.
QString get_button_style(const QString &button_type)
{
    if (button_type == QLatin1String("primary"))
        return PRIMARY_BUTTON_STYLE;
    if (button_type == QLatin1String("secondary"))
        return SECONDARY_BUTTON_STYLE;
    if (button_type == QLatin1String("danger"))
        return DANGER_BUTTON_STYLE;
    return QString();
}

// The getters return by value, which is cheap: QString shares its data until one copy is changed.
QString get_tab_widget_style() { return TAB_WIDGET_STYLE; }
// Returns rules for a QTextEdit, so it has an effect on the log widget but not on a QStatusBar.
QString get_status_bar_style() { return STATUS_LOG_STYLE; }
QString get_progress_bar_style() { return PROGRESS_BAR_STYLE; }
QString get_group_box_style() { return GROUP_BOX_STYLE; }
QString get_input_style() { return INPUT_STYLE; }
QString get_list_widget_style() { return LIST_WIDGET_STYLE; }
QString get_checkbox_style() { return CHECKBOX_STYLE; }
QString get_combo_box_style() { return COMBO_BOX_STYLE; }
