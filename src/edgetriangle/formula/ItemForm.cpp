/*
 * Converts formulas between bracketed text and a list of items, and calculates a value from such a
 * list. Reading cuts the text at each bracket pair and stores the operator behind it in the same
 * item; writing emits the items in that order again. The calculation uses only the stored values
 * and operators, not the marker references.
 */
#include <cctype>
#include <new>
#include <string_view>

#include "edgetriangle/framework/NumberText.h"
#include "edgetriangle/records/RecipeFormula.h"

namespace {

using edgetriangle::framework::FormatFixed;
using edgetriangle::framework::FormatInt;
using edgetriangle::framework::ParseInt;
using edgetriangle::framework::ParseReal;

int OperatorOf(char c) noexcept
{
    switch (c) {
    case '+': return 1;
    case '-': return 2;
    case '*': return 3;
    case '/': return 4;
    default: return 0;
    }
}

// Only a one-letter suffix names a quantity; "Center" names none.
int ValueTypeOf(std::string_view suffix) noexcept
{
    if (suffix.size() != 1) return 0;
    // The cast is needed because toupper is undefined for negative char values. Lower-case
    // suffixes count too.
    switch (std::toupper(static_cast<unsigned char>(suffix[0]))) {
    case 'C': return 1;
    case 'F': return 2;
    case 'S': return 3;
    case 'L': return 4;
    case 'A': return 5;
    default: return 0;
    }
}

// Content without an underscore is a plain number, as in "2.5". "%3_C" gives marker index 3, taken
// from between the two signs, and value type 1.
CFormulaItem ReadItem(std::string_view content)
{
    CFormulaItem item;
    const std::size_t underscore = content.find('_');
    if (underscore == std::string_view::npos) {
        item.m_Value = ParseReal(content);
        return item;
    }
    item.m_ValueType = ValueTypeOf(content.substr(underscore + 1));
    const std::size_t percent = content.find('%');
    if (percent != std::string_view::npos) {
        // A percent sign behind the underscore encloses no text: number 0.
        const std::string_view number = percent < underscore
            ? content.substr(percent + 1, underscore - percent - 1)
            : std::string_view();
        item.m_MarkerIndex = ParseInt(number);
    }
    return item;
}

// The closing bracket is part of these texts, so the caller adds one only for plain numbers.
const char* BodyOf(int valueType) noexcept
{
    switch (valueType) {
    case 1: return "_C]";
    case 2: return "_F]";
    case 3: return "_S]";
    case 4: return "_L]";
    case 5: return "_A]";
    default: return "";
    }
}

const char* OperatorText(int op) noexcept
{
    switch (op) {
    case 1: return "+";
    case 2: return "-";
    case 3: return "*";
    case 4: return "/";
    default: return "";
    }
}

}  // namespace

// Works strictly from left to right without precedence: 2 + 3 * 4 gives 20. Each operator is
// stored in the item to its left, and an operand behind operator 0 is skipped.
double CRecipeFormula::CalculateFormula() const
{
    if (m_Items.empty()) return 0.0;
    double value = m_Items.front().m_Value;
    for (std::size_t i = 1; i < m_Items.size(); ++i) {
        const double operand = m_Items[i].m_Value;
        switch (m_Items[i - 1].m_Operator) {
        case 1: value += operand; break;
        case 2: value -= operand; break;
        case 3: value *= operand; break;
        case 4: value /= operand; break;
        default: break;
        }
    }
    return value;
}

int CRecipeFormula::GetRecipeFormula(const CString& text, CRecipeFormula& formula)
{
    formula.m_Items.clear();
    try {
        const std::string_view view(text);
        std::size_t open = view.find('[');
        while (open != std::string_view::npos) {
            const std::size_t close = view.find(']', open + 1);
            // An unclosed bracket ends the scan, but the items read before it are kept.
            if (close == std::string_view::npos) break;
            CFormulaItem item = ReadItem(view.substr(open + 1, close - open - 1));
            // Only the character directly behind the bracket is looked at; a space there gives
            // operator 0.
            if (close + 1 < view.size()) item.m_Operator = OperatorOf(view[close + 1]);
            formula.m_Items.push_back(item);
            open = view.find('[', close);
        }
    } catch (const std::bad_alloc&) {
        // A partly read list is dropped, so a failure leaves no items behind.
        formula.m_Items.clear();
        return 0;
    }
    return formula.m_Items.empty() ? 0 : 1;
}

// A value 2.5 with operator 1 is written as "[2.500]+", so digits beyond the third decimal are
// lost in the text. An empty result stands for no items as well as for failed memory.
CString CRecipeFormula::SetFormulaString(const CRecipeFormula& formula)
{
    try {
        CString text;
        for (const CFormulaItem& item : formula.m_Items) {
            text += '[';
            if (item.m_MarkerIndex >= 0 && item.m_ValueType != 0) {
                text += '%';
                text += FormatInt(item.m_MarkerIndex);
            }
            if (item.m_ValueType == 0) {
                text += FormatFixed(item.m_Value, 3);
                text += ']';
            } else {
                text += BodyOf(item.m_ValueType);
            }
            text += OperatorText(item.m_Operator);
        }
        return text;
    } catch (const std::bad_alloc&) {
        return CString();
    }
}
