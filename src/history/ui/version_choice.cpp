/*
 * Lets the user pick two copies of the file from a modal dialog and opens a comparison of them.
 * The builder leaves its combo boxes in members, which the caller reads once the dialog has been
 * accepted. Cancelling ends the comparison silently, while too few copies or the same copy picked
 * twice gives a warning box.
 */
#include "history/ui/version_browser.h"

#include "base/dialog_runner.h"
#include "history/ui/dialog_placement.h"
#include "history/ui/file_comparison_dialog.h"
#include "i18n/translations.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

void VersionBrowser::compare_versions()
{
    // A successful restore closes this browser through accept(), so no comparison may be opened
    // over it meanwhile.
    if (restoring_)
        return;
    // The selection dialog preselects index 1, which exists only with two entries or more.
    if (versions.size() < 2) {
        show_message(MessageKind::Warning, this, translate("warning"), translate("need_two_versions"));
        return;
    }
    build_version_selection_dialog();
    if (run_dialog(version_selection_dialog) != QDialog::Accepted)
        return;

    const int a = first_combo->currentData().toInt();
    const int b = second_combo->currentData().toInt();
    if (a == b) {
        show_message(MessageKind::Warning, this, translate("warning"), translate("select_different_versions"));
        return;
    }
    // The second choice is the side the diff runs from; never reordered by date.
    const VersionEntry &to = versions[a];
    const VersionEntry &from = versions[b];
    // With the preselected choices a is 0 and b is 1, so the diff runs from v2 to v1 and shows
    // what the newest copy changed.
    FileComparisonDialog dialog(from.path, to.path, from.timestamp, to.timestamp);
    run_dialog(&dialog);
}

void VersionBrowser::build_version_selection_dialog()
{
    version_selection_dialog = new QDialog(this);
    version_selection_dialog->setWindowTitle(translate("select_versions_to_compare"));
    version_selection_dialog->setModal(true);
    place_dialog(version_selection_dialog, QRect(300, 200, 400, 150));

    // "v1" is the newest version; the data is the index into versions.
    const auto version_combo = [this] {
        auto *combo = new QComboBox;
        combo->setLayoutDirection(Qt::LeftToRight);  // "20250101 120000 (v1)" keeps its order
        for (int i = 0; i < versions.size(); ++i)
            combo->addItem(versions[i].timestamp + " (v" + QString::number(i + 1) + ")", i);
        return combo;
    };
    const auto row = [](QWidget *first, QWidget *second) {
        auto *line = new QHBoxLayout;
        line->addWidget(first);
        line->addWidget(second);
        return line;
    };

    first_version_label = new QLabel(translate("first_version"));
    first_combo = version_combo();
    second_version_label = new QLabel(translate("second_version"));
    second_combo = version_combo();
    // Both boxes start at index 0, and accepting them like that would only bring the warning about
    // equal versions.
    second_combo->setCurrentIndex(1);
    ok_btn = new QPushButton(translate("ok"));
    cancel_btn = new QPushButton(translate("cancel"));
    connect(ok_btn, &QPushButton::clicked, version_selection_dialog, &QDialog::accept);
    connect(cancel_btn, &QPushButton::clicked, version_selection_dialog, &QDialog::reject);

    auto *layout = new QVBoxLayout;
    layout->addLayout(row(first_version_label, first_combo));
    layout->addLayout(row(second_version_label, second_combo));
    layout->addLayout(row(ok_btn, cancel_btn));
    // The labels, boxes and buttons were made without a parent; setting the layout makes them
    // children of the dialog, which then deletes them.
    version_selection_dialog->setLayout(layout);
}
