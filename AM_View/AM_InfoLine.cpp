/*
 * Copies an info line's texts into its fixed arrays, storing a null text as an empty one.
 */
#include "AM_View/AM_InfoLine.h"

#include "AM_View/AM_NameField.h"

void AM_InfoLine::setNameText(const char* text)
{
    AM_NameField::copy(nameText, sizeof nameText, text ? text : "");
}

void AM_InfoLine::setValueText(const char* text)
{
    AM_NameField::copy(valueText, sizeof valueText, text ? text : "");
    secondaryText[0] = '\0';
}
