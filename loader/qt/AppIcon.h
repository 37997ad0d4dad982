// The application icon: a controller box with a program arrow going in,
// painted in code so the window needs no image file.
#pragma once

#include <QIcon>
#include <QImage>

QImage RenderAppIcon(int size);
QIcon AppIcon();
