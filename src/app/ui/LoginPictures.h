#pragma once

#include <QIcon>
#include <QPixmap>

// The login dialog's pictures, drawn here rather than shipped as files: the 398 x 78 banner,
// the two 28 x 28 operator icons and the dialog's window icon.
QPixmap LoginBannerPicture();
QPixmap OperatorIconPicture(bool female);
QIcon LoginWindowIcon();
