// SPDX-License-Identifier: MIT
// "文件 > 导出…": the shown rows, in the shown order, with the declared columns, to CSV or TSV.
#include "MainWindow.h"
#include "RecentFiles.h"
#include "export/ExportFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QProgressDialog>
#include <QStatusBar>

void TfrmMain::CreateExportControls()
{
    auto* file = findChild<QMenu*>(QStringLiteral("mFile"));
    auto* quit = findChild<QAction*>(QStringLiteral("mQuit"));
    mExport = new QAction(this);
    mExport->setObjectName(QStringLiteral("mExport"));
    file->insertAction(quit, mExport);
    connect(mExport, &QAction::triggered, this, &TfrmMain::mExportClick);
}

void TfrmMain::mExportClick()
{
    if (Busy())
        return; // like opening: nothing is exported from under a running walk
    if (FView.RowCount() == 0) {
        ShowMessage(tr("没有可导出的记录。"));
        return;
    }
    std::optional<QString> chosen;
    bool raw = false;
    if (FChooseExportFile) {
        chosen = FChooseExportFile();
    } else {
        // CSV is for spreadsheets: a field a spreadsheet would run as a formula is written as
        // text, unless the user asks for the bytes as they are.
        QFileDialog dialog(this, tr("导出"));
        dialog.setObjectName(QStringLiteral("dlgExport"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        const QString csv = tr("CSV 文件 (*.csv)");
        const QString csvRaw = tr("CSV 文件，公式原样写出 (*.csv)");
        const QString tsv = tr("TSV 文件 (*.tsv)");
        dialog.setNameFilters({csv, csvRaw, tsv});
        dialog.setDefaultSuffix(QStringLiteral("csv"));
        dialog.selectFile(SuggestedExportFile());
        connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& Filter) {
            dialog.setDefaultSuffix(Filter == tsv ? QStringLiteral("tsv") : QStringLiteral("csv"));
        });
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            chosen = dialog.selectedFiles().first();
            raw = dialog.selectedNameFilter() == csvRaw;
        }
    }
    if (chosen)
        ExportShownRows(*chosen, raw);
}

// A name for the export: the log's own beside it, or "pelorin-export" for several files.
QString TfrmMain::SuggestedExportFile() const
{
    const std::vector<TLogFile>& files = FView.Store().Files();
    if (files.size() != 1)
        return QDir(TRecentFiles::LastFolder()).filePath(QStringLiteral("pelorin-export.csv"));
    const QFileInfo log(QFile::decodeName(QByteArray::fromStdString(files.front().FileName)));
    return log.dir().filePath(log.completeBaseName() + QStringLiteral(".csv"));
}

void TfrmMain::ExportShownRows(const QString& FileName, bool CsvRaw)
{
    RunCommand([&] {
        const TWebLog& store = FView.Store();
        TExportLayout layout;
        layout.Format = QFileInfo(FileName).suffix().compare(QStringLiteral("tsv"), Qt::CaseInsensitive) == 0 ? efTsv
                                                                                                               : efCsv;
        layout.RecordAndKind = false;
        layout.Columns.clear();
        for (int column = 0; column < FieldCount; ++column)
            if (store.HasField(column))
                layout.Columns.push_back(column);
        layout.Encoding = store.Encoding();
        layout.FileColumn = store.Files().size() > 1; // as the list shows it
        layout.TsvAsUtf8 = true; // the window's exports are text: UTF-8 whatever the log holds
        layout.CsvRaw = CsvRaw;

        QProgressDialog progress(tr("正在导出 %n 条记录…", nullptr, static_cast<int>(FView.RowCount())), tr("取消"), 0,
                                 100, this);
        progress.setObjectName(QStringLiteral("dlgExportProgress"));
        progress.setWindowTitle(tr("导出"));
        progress.setWindowModality(Qt::WindowModal);
        // The export runs on the session's worker; the dialog's events go on meanwhile.
        const QMetaObject::Connection cancel =
            connect(&progress, &QProgressDialog::canceled, this, [this] { FView.RequestStop(); });
        const QMetaObject::Connection advance =
            connect(this, &TfrmMain::ExportProgressed, &progress, [this, &progress](int Value) {
                if (progress.wasCanceled())
                    FView.RequestStop();
                else
                    progress.setValue(Value * 5);
            });
        // Showing the dialog runs its events: a cancel may come before the export begins.
        progress.setMinimumDuration(0);
        progress.setValue(0);
        const bool done = !progress.wasCanceled() && FView.Export(QFile::encodeName(FileName).toStdString(), layout);
        disconnect(cancel);
        disconnect(advance);
        progress.close();
        if (!done) {
            ShowMessage(tr("导出已取消，未写入文件: %1").arg(FileName));
            return;
        }
        constexpr int ShownFor = 15000; // milliseconds
        StatusBar1->showMessage(tr("已导出 %n 条记录: %1", nullptr, static_cast<int>(FView.RowCount())).arg(FileName), ShownFor);
    });
}
