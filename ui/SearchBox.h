// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QStringList>

class QLineEdit;

// What the search box offers besides typing: the last searches, kept in the settings and
// called back with the Up and Down keys; column names completed as a term is begun; and the
// syntax with examples in its tooltip.
class TSearchBox : public QObject {
    Q_OBJECT

public:
    static constexpr int Kept = 20;

    explicit TSearchBox(QLineEdit* Box);

    // Puts a search that ran first, once; an empty one is not kept.
    void Remember(const QString& Text);
    const QStringList& History() const { return FHistory; }
    // Words the box's help and example in the language chosen.
    void Retranslate();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Step(int Direction);
    void Save() const;

    QLineEdit* FBox;
    QStringList FHistory; // newest first
    int FPosition = -1;   // the entry the box shows, -1 for what was being typed
    QString FTyped;
};
