#pragma once

class QWidget;

// Keyboard focus that is plain to see: a solid ring just outside whichever
// control of the window has the focus, in a colour that stands out at least
// 3:1 against every background the windows use. It differs from the outline
// the style gives the default button, and it draws nothing inside the control,
// so the controls look as before. Assistive technology does not see the ring.
namespace miravel::platform {

void showFocusRing(QWidget* window);

}  // namespace miravel::platform
