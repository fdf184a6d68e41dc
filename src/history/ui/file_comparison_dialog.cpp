#include "history/ui/file_comparison_dialog.h"

#include "base/dialog_runner.h"
#include "base/logging.h"
#include "history/file_comparison_thread.h"
#include "history/simple_view.h"
#include "history/text_file.h"
#include "history/ui/dialog_placement.h"
#include "history/ui/latest_text_task.h"
#include "history/ui/line_view.h"
#include "i18n/translations.h"

#include <QDate>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QVBoxLayout>

#include <exception>

namespace {

// The character format of one line of the detailed view; its first character
// alone decides, so the "---" and "+++" file headers take the removed and the
// added colours, while "@@" headers and empty lines stay as they are.
QTextCharFormat diff_line_format(QStringView line)
{
    QTextCharFormat format;
    if (line.startsWith(u'+')) {
        format.setBackground(QColor(Qt::green));
        format.setForeground(QColor(Qt::black));
    } else if (line.startsWith(u'-')) {
        format.setBackground(QColor(Qt::red));
        format.setForeground(QColor(Qt::white));
    } else if (line.startsWith(u' ')) {
        format.setBackground(QColor(Qt::lightGray));
    }
    return format;
}

// Whether part begins with eight decimal digits, "_" and six more; any script's
// decimal digits count, as for the pattern \d of the stored folder names' format.
bool begins_like_timestamp(const QString &part)
{
    const QList<uint> code_points = part.left(2 * 15).toUcs4();
    if (code_points.size() < 15)
        return false;
    for (int i = 0; i < 15; ++i) {
        const bool ok = i == 8 ? code_points[i] == '_' : QChar::isDigit(char32_t(code_points[i]));
        if (!ok)
            return false;
    }
    return true;
}

// "YYYYMMDD_HHMMSS" as "YYYY-MM-DD HH:MM:SS" when part is exactly that and a
// real date and time; empty otherwise.
QString timestamp_display(const QString &part)
{
    if (part.size() != 15)
        return QString();
    for (int i = 0; i < 15; ++i) {
        const bool ok = i == 8 ? part[i] == u'_' : part[i] >= u'0' && part[i] <= u'9';
        if (!ok)
            return QString();
    }
    const auto number = [&part](int from, int length) { return part.mid(from, length).toInt(); };
    const bool valid = QDate::isValid(number(0, 4), number(4, 2), number(6, 2)) && number(9, 2) < 24
                       && number(11, 2) < 60 && number(13, 2) < 60;
    if (!valid)
        return QString();
    return part.left(4) + u'-' + part.mid(4, 2) + u'-' + part.mid(6, 2) + u' ' + part.mid(9, 2) + u':' + part.mid(11, 2)
           + u':' + part.mid(13, 2);
}

}  // namespace

FileComparisonDialog::FileComparisonDialog(const QString &file1, const QString &file2, const QString &version1,
                                           const QString &version2, QWidget *parent)
    : QDialog(parent), file1(file1), file2(file2)
{
    setWindowTitle(translate("file_comparison"));
    place_dialog(this, QRect(300, 300, 900, 700));

    const bool both_given = !version1.isEmpty() && !version2.isEmpty();
    version1_label = both_given ? version1 : extract_version_from_path(file1);
    version2_label = both_given ? version2 : extract_version_from_path(file2);

    auto *layout = new QVBoxLayout(this);
    auto *header_row = new QHBoxLayout;
    header_label = new QLabel(header_text());
    header_label->setTextFormat(Qt::PlainText);  // file names are never markup
    header_row->addWidget(header_label);
    help_btn = new QPushButton(translate("help"));
    connect(help_btn, &QPushButton::clicked, this, &FileComparisonDialog::show_help);
    header_row->addWidget(help_btn);
    layout->addLayout(header_row);

    text_edit = new LineView;
    QFont font("Courier", 10);
    font.setStyleHint(QFont::TypeWriter);  // a fixed-pitch stand-in where Courier is missing
    text_edit->setFont(font);
    layout->addWidget(text_edit);

    auto *button_row = new QHBoxLayout;
    view_mode_btn = new QPushButton(view_mode_caption());
    connect(view_mode_btn, &QPushButton::clicked, this, &FileComparisonDialog::toggle_view_mode);
    button_row->addWidget(view_mode_btn);
    button_row->addStretch();
    ok_btn = new QPushButton(translate("ok"));
    connect(ok_btn, &QPushButton::clicked, this, &QDialog::accept);
    button_row->addWidget(ok_btn);
    layout->addLayout(button_row);

    simple_view_task_ = new LatestTextTask(this);
    connect(simple_view_task_, &LatestTextTask::ready, this, &FileComparisonDialog::take_simple_view);
    display_current_view();

    // Connected before the start, so the one result cannot be missed; a result
    // that comes after this dialog is gone is dropped with the connection.
    comparison_thread = new FileComparisonThread(file1, file2);
    connect(comparison_thread, &FileComparisonThread::result_ready, this, &FileComparisonDialog::show_comparison,
            Qt::QueuedConnection);
    comparison_thread->start();
}

QString FileComparisonDialog::extract_version_from_path(const QString &file_path)
{
    // Stored paths are split at backslashes only, as the version texts were
    // always derived; a forward slash is an ordinary character here.
    for (const QString &part : file_path.split(u'\\')) {
        if (!begins_like_timestamp(part))
            continue;
        const QString display = timestamp_display(part);
        return display.isEmpty() ? part : display;
    }
    return translate("unknown_version");
}

QString FileComparisonDialog::convert_to_simple_view(const QString &diff_text, const QString &code)
{
    return ::convert_to_simple_view(diff_text, code, &FileComparisonDialog::parse_section_header);
}

QString FileComparisonDialog::parse_section_header(const QString &header_line, const QString &code)
{
    return ::parse_section_header(header_line, code);
}

QString FileComparisonDialog::header_text() const
{
    return translate("comparing", {file_base_name(file1), version1_label, version2_label});
}

QString FileComparisonDialog::view_mode_caption() const
{
    return translate(current_mode == ViewMode::Detailed ? "switch_to_simple_view" : "switch_to_detailed_view");
}

void FileComparisonDialog::show_comparison(const QString &diff_text, const QString &error)
{
    if (!error.isEmpty()) {
        result_state_ = ResultState::Failed;
        error_text_ = translate("error_comparing_files", {error});
    } else {
        result_state_ = ResultState::Shown;
        original_diff = diff_text;
        simple_diff.clear();
        // In the language of this moment, whatever the user switches to while it is made.
        simple_view_task_->run([diff_text, code = Language.get()] { return convert_to_simple_view(diff_text, code); });
    }
    display_current_view();
}

void FileComparisonDialog::take_simple_view(const QString &text)
{
    simple_diff = text;
    if (current_mode == ViewMode::Simple && result_state_ == ResultState::Shown)
        display_current_view();
}

bool FileComparisonDialog::comparison_pending() const
{
    return comparison_thread || result_state_ == ResultState::Waiting || simple_view_task_->pending();
}

void FileComparisonDialog::toggle_view_mode()
{
    current_mode = current_mode == ViewMode::Detailed ? ViewMode::Simple : ViewMode::Detailed;
    view_mode_btn->setText(view_mode_caption());
    display_current_view();
}

void FileComparisonDialog::display_current_view()
{
    // Until a result arrives the view says so in both modes, and an error stays
    // shown: neither may read as "no differences".
    switch (result_state_) {
    case ResultState::Waiting: text_edit->setPlainText(translate("comparison_in_progress")); return;
    case ResultState::Failed: text_edit->setPlainText(error_text_); return;
    case ResultState::Shown: break;
    }
    if (current_mode == ViewMode::Simple) {
        text_edit->setPlainText(simple_view_task_->pending() ? translate("comparison_in_progress") : simple_diff);
    } else if (original_diff.isEmpty()) {
        text_edit->setPlainText(translate("no_differences"));
    } else {
        text_edit->setPlainText(original_diff);
        highlight_differences();
    }
}

void FileComparisonDialog::highlight_differences() { text_edit->set_highlighter(&diff_line_format); }

void FileComparisonDialog::show_help()
{
    QDialog help(this);
    help.setWindowTitle(translate("comparison_help"));
    place_dialog(&help, QRect(400, 300, 600, 500));
    auto *layout = new QVBoxLayout(&help);
    auto *text = new QTextEdit;
    text->setReadOnly(true);
    text->setHtml(translate("comparison_help_text"));  // our own text, meant as rich text
    layout->addWidget(text);
    close_btn = new QPushButton(translate("close"));
    connect(close_btn, &QPushButton::clicked, &help, &QDialog::accept);
    layout->addWidget(close_btn);
    run_dialog(&help);
}

void FileComparisonDialog::update_language()
{
    try {
        setWindowTitle(translate("file_comparison"));
        help_btn->setText(translate("help"));
        view_mode_btn->setText(view_mode_caption());
        ok_btn->setText(translate("ok"));
        // The version texts stay as derived, in the language of that moment.
        header_label->setText(header_text());
    } catch (const std::exception &e) {
        logger().error(QStringLiteral("Error updating FileComparisonDialog language: ") + QString::fromUtf8(e.what()));
    }
}
