/*
 * Fills and shows the list of files in the source folder and keeps it in step with the search
 * text, the sort drop-downs, the language and the folder itself. A walk of the folder fills
 * all_files; the shown rows are then derived from it, so typing or re-sorting needs no new walk.
 * While all_files is unset, the search and sort slots do nothing. The count of the whole tree
 * arrives later by signal and adds one info row. Refresh requests are queued and merged, so a
 * burst of file events leads to one walk.
 */
#include "app/main_window.h"

#include "app/styles.h"
#include "backup/backup_rules.h"
#include "base/logging.h"
#include "base/settings_map.h"
#include "i18n/translations.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include <exception>
#include <vector>

namespace {

// text_key is translated for display, while data stays the same in each language, so sorting and
// reselection do not depend on the shown text.
struct Choice {
    const char *text_key;
    const char *data;
};

// The data texts are handed to search_and_sort() unchanged, so they must be values it understands.
// The first entry here and in SORT_ORDERS is the initial choice.
const std::vector<Choice> SORT_KEYS = {
    {"sort_by_name", "name"}, {"sort_by_time", "time"}, {"sort_by_size", "size"}, {"sort_by_type", "type"}};
const std::vector<Choice> SORT_ORDERS = {{"ascending", "asc"}, {"descending", "desc"}};

// (Re)fills a drop-down with the current language's texts; the item with the
// previous current data becomes current again (the first item on a first fill).
void fill_choices(QComboBox *combo, const std::vector<Choice> &choices)
{
    // Read before clear(), which drops the items together with their data. On a first fill it is
    // an invalid QVariant.
    const QVariant current = combo->currentData();
    combo->clear();
    for (const Choice &choice : choices)
        combo->addItem(translate(choice.text_key), QString::fromLatin1(choice.data));
    // With "size" current, the rebuilt list has it at index 2, which is selected again. On a first
    // fill nothing matches and findData() gives -1, so the first item, which QComboBox makes
    // current by itself, stays.
    const int index = combo->findData(current);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

}  // namespace

// The page is returned without a parent, so the caller must put it into one. Widgets that show
// translated text are kept in members for update_restore_tab_text().
QWidget *MainWindow::create_restore_tab()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(15);
    layout->setContentsMargins(20, 20, 20, 20);

    file_browser_group = new QGroupBox(translate("file_browser"));
    file_browser_group->setStyleSheet(get_group_box_style());
    auto *file_browser_layout = new QVBoxLayout(file_browser_group);
    file_browser_layout->setSpacing(10);
    auto *search_sort_layout = new QHBoxLayout;
    search_sort_layout->setSpacing(10);

    search_input = new QLineEdit;
    search_input->setStyleSheet(get_input_style());
    search_input->setPlaceholderText(translate("search_placeholder"));
    connect(search_input, &QLineEdit::textChanged, this, &MainWindow::filter_files);
    // The field takes most of the free width, so longer placeholders are not cut off.
    search_sort_layout->addWidget(search_input, 2);
    search_sort_layout->addStretch(1);

    sort_label = new QLabel(translate("sort_by"));
    sort_label->setTextFormat(Qt::PlainText);
    sort_label->setStyleSheet(CAPTION_LABEL_STYLE);

    // Connected only once filled, so building the page sorts nothing. Both follow the
    // width of their texts, which a language switch changes.
    sort_combo = new QComboBox;
    sort_combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    sort_combo->setStyleSheet(get_combo_box_style());
    fill_choices(sort_combo, SORT_KEYS);
    connect(sort_combo, &QComboBox::currentTextChanged, this, &MainWindow::sort_files);
    sort_order_combo = new QComboBox;
    sort_order_combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    sort_order_combo->setStyleSheet(get_combo_box_style());
    fill_choices(sort_order_combo, SORT_ORDERS);
    connect(sort_order_combo, &QComboBox::currentTextChanged, this, &MainWindow::sort_files);

    search_sort_layout->addWidget(sort_label);
    search_sort_layout->addWidget(sort_combo);
    search_sort_layout->addWidget(sort_order_combo);
    file_browser_layout->addLayout(search_sort_layout);

    file_browser = new QListWidget;
    file_browser->setStyleSheet(get_list_widget_style());
    file_browser->setLayoutDirection(Qt::LeftToRight);  // paths keep their order in Arabic
    // The delegate and the counter's connection must exist before the first update_file_browser()
    // below: rows are written through the one, and a finished count is reported through the other.
    file_browser_rows = new WidestRowDelegate(file_browser);
    connect(&file_browser_counter, &FileBrowserCounter::counted, this, &MainWindow::add_file_browser_info_row);
    update_file_browser();
    connect(file_browser, &QListWidget::itemDoubleClicked, this, &MainWindow::show_file_history_from_browser);
    file_browser_layout->addWidget(file_browser);

    layout->addWidget(file_browser_group);
    return page;
}

// The null checks let this run when the page has not been built.
void MainWindow::update_restore_tab_text()
{
    retext_guarded("log_error_updating_restore_tab", [this] {
        if (file_browser_group)
            file_browser_group->setTitle(translate("file_browser"));
        if (search_input)
            search_input->setPlaceholderText(translate("search_placeholder"));
        if (sort_label)
            sort_label->setText(translate("sort_by"));
        // Each rebuild sorts the list as often as the drop-down signals a change,
        // which differs between Qt releases; one more sort leaves it as it was.
        if (sort_combo)
            fill_choices(sort_combo, SORT_KEYS);
        if (sort_order_combo)
            fill_choices(sort_order_combo, SORT_ORDERS);
        sort_files();
    });
}

// The leading :: selects the free function; without it the member would call itself without end.
bool MainWindow::is_temp_file(const QString &file_path) { return ::is_temp_file(file_path); }

void MainWindow::update_file_browser()
{
    if (!file_browser)
        return;
    // An older walk's count must not reach this walk's list.
    file_browser_counter.cancel();
    // Cleared before the folder is checked, so an unset or vanished source leaves an empty list.
    file_browser->clear();
    const QString source = config->value(SOURCE_FOLDER_KEY).toString();
    if (source.isEmpty() || !QFileInfo::exists(source))
        return;
    try {
        // Starts from an empty list, which also drops the info row of the previous walk.
        all_files.emplace();
        const std::optional<qint64> names_seen =
            list_browser_files(source, MAX_BROWSER_FILES, &MainWindow::is_temp_file, *all_files);
        apply_search_and_sort();
        // The info row follows when the count of the whole tree is in.
        if (names_seen)
            file_browser_counter.start(source, *names_seen, &MainWindow::is_temp_file);
    } catch (const std::exception &e) {
        const QString reason = QString::fromUtf8(e.what());
        logger().error(translate("log_error_updating_file_browser", {reason}));
        append_status(translate("error_updating_browser", {reason}));
    }
}

// The row goes into all_files rather than straight into the widget, so later searches and sorts
// still take it into account. A count of zero or less adds nothing.
void MainWindow::add_file_browser_info_row(qint64 kept_out)
{
    if (kept_out <= 0 || !all_files)
        return;
    all_files->append(browser_info_row(kept_out));
    apply_search_and_sort();
}

void MainWindow::update_file_browser_on_create() { request_file_browser_refresh(); }

// Three calls before the event loop runs again queue one walk: the first sets the flag, the other
// two return. The flag has no lock, so call this on the GUI thread.
void MainWindow::request_file_browser_refresh()
{
    if (file_browser_refresh_pending)
        return;
    file_browser_refresh_pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Reset before the walk, so a request made while it runs queues another one instead of
            // being lost.
            file_browser_refresh_pending = false;
            update_file_browser();
        },
        Qt::QueuedConnection);
}

void MainWindow::filter_files()
{
    if (all_files)
        apply_search_and_sort();
}

void MainWindow::sort_files()
{
    if (all_files)
        apply_search_and_sort();
}

// all_files itself is left as it is; search and order are applied to produce a new list of rows.
// Clearing the search text therefore brings hidden files back without a walk.
void MainWindow::apply_search_and_sort()
{
    if (!all_files || !file_browser)
        return;
    const QString search = search_input ? search_input->text() : QString();
    const QString key = sort_combo ? sort_combo->currentData().toString() : QString();
    const QString order = sort_order_combo ? sort_order_combo->currentData().toString() : QString();
    const QList<FileBrowserEntry> rows = search_and_sort(*all_files, search, key, order);
    QStringList names;
    names.reserve(rows.size());
    for (const FileBrowserEntry &entry : rows)
        names.append(entry.name);
    file_browser_rows->replace_rows(names);
}
