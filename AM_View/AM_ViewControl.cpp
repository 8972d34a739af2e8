/*
 * Gives controls a neutral base behaviour: values and messages are ignored, and setParameterValue
 * answers 0 until a subclass overrides it.
 */
#include "AM_View/AM_ViewControl.h"

AM_ViewControl::AM_ViewControl(AM_ViewMan* viewMan) : AM_GuiObject(viewMan) {}

AM_ViewControl::~AM_ViewControl() = default;

std::int32_t AM_ViewControl::setParameterValue(std::int32_t, const void*) { return 0; }

void AM_ViewControl::showParameterValue(std::int32_t, const void*) {}

void AM_ViewControl::receiveCom(const char*, const char*) {}
