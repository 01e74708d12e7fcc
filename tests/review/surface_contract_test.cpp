/*
 * Runs the shared contract checks against the headless surfaces, with a new object for each type;
 * one list object goes through both the line-list and the block-list check.
 */
#include "support/headless_surfaces.h"
#include "support/surface_contract.h"

namespace {

using namespace testing_support;

TEST(HeadlessSurfaces, LineListKeepsTheContract)
{
    HeadlessLineList list;
    CheckLineListContract(list);
    CheckBlockListContract(list);
}

TEST(HeadlessSurfaces, CodeChoiceKeepsTheContract)
{
    HeadlessCodeChoice choice;
    CheckCodeChoiceContract(choice);
}

TEST(HeadlessSurfaces, TextLineAndProgressKeepTheContract)
{
    HeadlessTextLine line;
    CheckTextLineContract(line);
    HeadlessProgress bar;
    CheckProgressContract(bar);
}

} // namespace
