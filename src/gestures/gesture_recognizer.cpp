/*
 * Destruction unregisters the recogniser and silently removes its arena entries and routes.
 */
#include "gesture_recognizer.h"

#include "gesture_host.h"

GestureRecognizer::~GestureRecognizer()
{
    host_.removeRecognizer(this);
    host_.arena().forget(this);
    host_.router().removeAll(this);
}
