// SPDX-License-Identifier: MIT
// "文件 > 导出…": the shown rows, in the shown order, with the declared columns, to CSV or TSV.
#include "MainWindow.h"
#include "WalkDisplay.h"
#include "export/ExportFile.h"
#include "logstore/LogUnit.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QProgressDialog>

void TfrmMain::CreateExportControls()
{
    auto* file = findChild<QMenu*>(QStringLiteral("mFile"));
    auto* quit = findChild<QAction*>(QStringLiteral("N4"));
    mExport = new QAction(QStringLiteral("导出…"), this);
    mExport->setObjectName(QStringLiteral("mExport"));
    file->insertAction(quit, mExport);
    connect(mExport, &QAction::triggered, this, &TfrmMain::mExportClick);
}

void TfrmMain::mExportClick()
{
    if (Busy())
        return; // like opening: nothing is exported from under a running walk
    if (FModel->rowCount() == 0 || FModel->rowCount() != FIndexList->Count()) {
        ShowMessage(QStringLiteral("没有可导出的记录。"));
        return;
    }
    std::optional<QString> chosen;
    if (FChooseExportFile) {
        chosen = FChooseExportFile();
    } else {
        QFileDialog dialog(this, QStringLiteral("导出"));
        dialog.setObjectName(QStringLiteral("dlgExport"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        const QString csv = QStringLiteral("CSV 文件 (*.csv)");
        const QString tsv = QStringLiteral("TSV 文件 (*.tsv)");
        dialog.setNameFilters({csv, tsv});
        dialog.setDefaultSuffix(QStringLiteral("csv"));
        connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& Filter) {
            dialog.setDefaultSuffix(Filter == tsv ? QStringLiteral("tsv") : QStringLiteral("csv"));
        });
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().first();
    }
    if (chosen)
        ExportShownRows(*chosen);
}

void TfrmMain::ExportShownRows(const QString& FileName)
{
    RunCommand([&] {
        TExportLayout layout;
        layout.Format = QFileInfo(FileName).suffix().compare(QStringLiteral("tsv"), Qt::CaseInsensitive) == 0 ? efTsv
                                                                                                               : efCsv;
        layout.RecordAndKind = false;
        layout.Columns.clear();
        for (int column = 0; column < FieldCount; ++column)
            if (WebLog->HasField(column))
                layout.Columns.push_back(column);
        layout.Encoding = WebLog->Encoding();
        layout.FileColumn = WebLog->Files().size() > 1; // as the list shows it

        QProgressDialog progress(QStringLiteral("正在导出 %1 条记录…").arg(FIndexList->Count()),
                                 QStringLiteral("取消"), 0, 100, this);
        progress.setObjectName(QStringLiteral("dlgExportProgress"));
        progress.setWindowTitle(QStringLiteral("导出"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(0);
        progress.setValue(0);
        std::stop_source stop;
        bool done = false;
        {
            const TScopedValue busy(FBusy, TBusy::Exporting); // commands that change the list wait
            done = ExportRecords(QFile::encodeName(FileName).toStdString(), *WebLog, *FIndexList, layout,
                                 [&](int Value) {
                                     progress.setValue(Value * 5);
                                     QCoreApplication::processEvents();
                                     if (progress.wasCanceled())
                                         stop.request_stop();
                                 },
                                 stop.get_token());
        }
        progress.close();
        if (!done)
            ShowMessage(QStringLiteral("导出已取消，未写入文件: %1").arg(FileName));
    });
    RunPending();
}
