/*
 * Fills the text fields of an info line, passing each field's own capacity to the copy and taking
 * a null text as empty.
 */
#include "AM_View/control/AM_InfoLine.h"

#include "AM_View/objects/AM_NameField.h"

void AM_InfoLine::setNameText(const char* text)
{
    AM_NameField::copy(nameText, sizeof nameText, text ? text : "");
}

void AM_InfoLine::setTitleText(const char* text)
{
    AM_NameField::copy(titleText, sizeof titleText, text ? text : "");
}

void AM_InfoLine::setValueText(const char* text)
{
    AM_NameField::copy(valueText, sizeof valueText, text ? text : "");
    secondaryText[0] = '\0';
}

void AM_InfoLine::setValueAndSecondaryText(const char* text, const char* secondary)
{
    // Must come first, since it empties the secondary text; a null secondary then leaves none.
    setValueText(text);
    if (secondary) AM_NameField::copy(secondaryText, sizeof secondaryText, secondary);
}
