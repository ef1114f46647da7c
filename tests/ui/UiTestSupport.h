// SPDX-License-Identifier: MIT
#pragma once

#include "EventLoopWaiter.h"
#include "LogListView.h"
#include "MainWindow.h"
#include "support/TempFile.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A settings folder of the test program's own: the window keeps its settings there.
class TTestSettings {
public:
    TTestSettings() { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FSettings.path()); }
    QString SettingsFile() const { return FSettings.path() + QStringLiteral("/Pelorin/Pelorin.ini"); }

private:
    QTemporaryDir FSettings;
};

// What the program makes before its window: the waiter, the session and the view.
struct TTestSessionParts {
    TEventLoopWaiter Waiter;
    TLogSession Session{Waiter};
    TLogView LogView{Session};
};

// A main window on a session and a view of its own, made and torn down as the program does.
class TTestWindow : private TTestSessionParts, public TfrmMain {
public:
    TTestWindow() : TfrmMain(TTestSessionParts::LogView) {}
    const TWebLog& Store() const { return TTestSessionParts::LogView.Store(); }
    // Loads Bytes through the view; the list shows nothing until a filter runs.
    void Load(std::string_view Bytes, const std::string& Name = "test.log")
    {
        TTempFile file(Bytes, Name);
        TfrmMain::View().Open(PlanLoad({file.Path()}));
    }
    // Loads Bytes and shows every record, with no box ticked.
    void Show(std::string_view Bytes, const std::string& Name = "test.log")
    {
        Load(Bytes, Name);
        TfrmMain::View().Refilter({});
    }
};

// The one prologue of the window tests: a shown window for each test, files of the test's
// own, and the steps every test takes. A test class calls StartWindow in init and
// EndWindow in cleanup.
class TWindowTest : public QObject {
protected:
    TTestSettings FSettings;
    std::unique_ptr<TTestWindow> FWindow;
    std::vector<std::unique_ptr<TTempFile>> FFiles;

    TTestWindow& Window() { return *FWindow; }
    TLogListView& List() { return *Window().findChild<TLogListView*>(QStringLiteral("lstLog")); }
    QAbstractItemModel& Rows() { return *List().model(); }

    bool StartWindow(QSize Size = {})
    {
        FWindow = std::make_unique<TTestWindow>();
        if (Size.isValid())
            FWindow->resize(Size);
        FWindow->show();
        return QTest::qWaitForWindowExposed(FWindow.get());
    }
    void EndWindow()
    {
        FWindow.reset();
        FFiles.clear();
    }

    QString FileWith(std::string_view Bytes, const std::string& Name = "test.log")
    {
        FFiles.push_back(std::make_unique<TTempFile>(Bytes, Name));
        return QString::fromStdString(FFiles.back()->Path());
    }
    // Opens Path through the open command, with the dialog answering Path.
    void Open(const QString& Path)
    {
        Window().SetFileChooser([Path]() -> std::optional<QString> { return Path; });
        Window().btnOpenClick();
    }
    void Search(const QString& Text)
    {
        Window().findChild<QLineEdit*>(QStringLiteral("edtKeyword"))->setText(Text);
        Window().btnSearchClick();
    }
    QStringList Column(int ListColumn)
    {
        QStringList texts;
        for (int row = 0; row < Rows().rowCount(); ++row)
            texts << Rows().index(row, ListColumn).data().toString();
        return texts;
    }
    // The record indices the rows show, in order.
    std::vector<std::int32_t> Shown() const
    {
        const TIntegerList& rows = FWindow->View().Rows();
        return std::vector<std::int32_t>(rows.Data(), rows.Data() + rows.Count());
    }
};

template <typename TWidget>
TWidget* Child(const QObject& Parent, const char* Name)
{
    auto* widget = Parent.findChild<TWidget*>(QLatin1String(Name));
    if (widget == nullptr)
        qFatal("no child named %s", Name);
    return widget;
}

// Whether a widget, painted, shows some pixel of exactly Colour.
inline bool PaintsColour(QWidget& Widget, const QColor& Colour)
{
    const QImage image = Widget.grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == Colour)
                return true;
    return false;
}

// Four records of four kinds: a page, an image, a 404 from a crawler, a POST.
inline constexpr std::string_view SmallLog =
    "#Fields: date time cs-method cs-uri-stem c-ip sc-status cs(User-Agent)\n"
    "2026-03-01 10:00:00 GET /index.html 10.0.0.1 200 Mozilla\n"
    "2026-03-01 10:00:01 GET /logo.png 10.0.0.1 304 Mozilla\n"
    "2026-03-01 10:00:02 GET /a&b.html 10.0.0.2 404 Googlebot\n"
    "2026-03-01 10:00:03 POST /login.aspx 10.0.0.3 2000 Opera\n";

inline QStringList Texts(std::initializer_list<const char*> Items)
{
    QStringList texts;
    for (const char* item : Items)
        texts << QString::fromUtf8(item);
    return texts;
}

// Drags Urls onto Target and, when it accepts them, drops them; whether it accepted.
inline bool DropUrls(QWidget& Target, const QList<QUrl>& Urls)
{
    const auto data = std::make_unique<QMimeData>();
    data->setUrls(Urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(&Target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(&Target, &drop);
    return true;
}

// The text of the message box that Action shows, closed once read; empty if none. Title,
// when given, receives the box's title.
inline QString MessageOf(const std::function<void()>& Action, QString* Title = nullptr)
{
    QString text;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, &watcher, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            if (Title != nullptr)
                *Title = box->windowTitle();
            box->accept();
        }
    });
    watcher.start(0);
    Action();
    return text;
}
