#pragma once
// Stands in for the desktop: takes the files the program asks it to open
// (QDesktopServices::setUrlHandler with the slot "open").

#include <QList>
#include <QObject>
#include <QUrl>

class DesktopOpener : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};
