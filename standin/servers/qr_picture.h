#pragma once

#include <QByteArray>

// A picture in the look of a QR code for one code id: three finder squares
// and modules drawn from the id. Nothing can scan it; the stand-in confirms
// the scan itself.
QByteArray qrPicturePng(qint64 id);
