#include "edgetriangle/formula/ExpressionParser.h"

#include <algorithm>
#include <cstddef>
#include <new>

#include "edgetriangle/formula/MarkerReference.h"
#include "edgetriangle/formula/ReferenceResolver.h"

namespace edgetriangle::formula {
namespace {

constexpr int kCodeComplement = 0;
constexpr int kCodeNot = 1;
constexpr int kCodeUnaryMinus = 2;
constexpr int kCodeUnaryPlus = 3;
constexpr int kCodeDivide = 5;
constexpr int kCodeModulo = 6;
constexpr int kCodePlus = 7;
constexpr int kCodeMinus = 8;
constexpr int kCodeQuestion = 22;
constexpr int kCodeColon = 23;
constexpr int kCodeAssign = 24;
constexpr int kCodeComma = 25;

// What the lookups below give for a text that names nothing.
constexpr int kNoCode = -1;

struct OperatorText {
    char first;
    char second;
    int code;
};

// Table order within each length decides, so "-" and "+" first match the
// unary codes.
constexpr OperatorText kTwoCharacter[] = {
    {'<', '<', 9},  {'>', '>', 10}, {'<', '=', 13}, {'>', '=', 14},
    {'=', '=', 15}, {'!', '=', 16}, {'&', '&', 20}, {'|', '|', 21},
};
// The second character is not read for this table. Codes 7 and 8 are absent because the text alone
// cannot tell a binary sign from a unary one; Parse switches the code when an operand came before.
constexpr OperatorText kOneCharacter[] = {
    {'~', 0, 0},   {'!', 0, 1},   {'-', 0, 2},   {'+', 0, 3},   {'*', 0, 4},   {'/', 0, 5},
    {'%', 0, 6},   {'<', 0, 11},  {'>', 0, 12},  {'&', 0, 17},  {'^', 0, 18},  {'|', 0, 19},
    {'?', 0, 22},  {':', 0, 23},  {'=', 0, 24},  {',', 0, 25},
};

// kNoCode when no operator text starts at `position`.
int MatchOperator(std::string_view text, std::size_t position, std::size_t& length) noexcept
{
    if (position + 1 < text.size()) {
        for (const OperatorText& op : kTwoCharacter) {
            if (text[position] == op.first && text[position + 1] == op.second) {
                length = 2;
                return op.code;
            }
        }
    }
    for (const OperatorText& op : kOneCharacter) {
        if (text[position] == op.first) {
            length = 1;
            return op.code;
        }
    }
    return kNoCode;
}

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

int LetterIndex(char c) noexcept
{
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= 'A' && c <= 'Z') return c - 'A';
    return kNoCode;
}

struct FunctionName {
    std::string_view name;
    int code;
};

constexpr FunctionName kFunctions[] = {
    {"abs", kCodeAbs}, {"sqrt", kCodeSqrt}, {"min", kCodeMin}, {"max", kCodeMax}, {"hypot", kCodeHypot},
};

// The function a letter sequence names, or kNoCode.
int FunctionCode(std::string_view letters) noexcept
{
    for (const FunctionName& f : kFunctions) {
        if (letters == f.name) return f.code;
    }
    return kNoCode;
}

// The fallback of two covers the binary operators, min, max and hypot, and also an unclosed "(".
int OperandCountOf(int code) noexcept
{
    if (code >= 0 && code <= 3) return 1;
    if (code == kCodeAbs || code == kCodeSqrt) return 1;
    if (code == kCodeQuestion) return 3;
    return 2;
}

int PushNode(CParseStacks& stacks, CFormulaNode* node) noexcept
{
    if (node == nullptr) return kOverCapacity;
    stacks.m_Operands[stacks.m_OperandCount++] = node;
    return 0;
}

// Replaces the operator's operands on top of the stack by its node.
int BuildNode(CParseStacks& stacks, int code) noexcept
{
    const int count = OperandCountOf(code);
    if (stacks.m_OperandCount < count) return kSyntaxError;
    CFormulaNode* node = new (std::nothrow) CFormulaNode;
    if (node == nullptr) return kOverCapacity;
    node->m_Code = code;
    const int first = stacks.m_OperandCount - count;
    for (int i = 0; i < count; ++i) node->m_Operands[i] = stacks.m_Operands[first + i];
    stacks.m_OperandCount = first;
    stacks.m_Operands[stacks.m_OperandCount++] = node;
    if (code == kCodeAssign && node->m_Operands[0]->m_Code != kNodeVariable) return kAssignWithoutVariable;
    if ((code == kCodeDivide || code == kCodeModulo) &&
        node->m_Operands[1]->m_Code == kNodeNumber && node->m_Operands[1]->m_Number == 0.0) {
        return kDivisionByZero;
    }
    // Whether its value's text makes it a zero number here is known only
    // with the value.
    if ((code == kCodeDivide || code == kCodeModulo) && node->m_Operands[1]->m_Code == kNodeReference)
        node->m_Operands[1]->m_Divisor = true;
    return 0;
}

bool IsBlank(char c) noexcept { return c == ' ' || c == '\t'; }

// What may follow a reference for its value's text to end its number token
// and to see a pending unary minus reduced before anything else is pushed:
// a binary operator ("-" and "+" are binary after an operand, "~" and "!"
// stay unary), ")" or the end.
bool EndsReference(std::string_view text, std::size_t position) noexcept
{
    while (position < text.size() && IsBlank(text[position])) ++position;
    if (position >= text.size() || text[position] == ')') return true;
    std::size_t length = 0;
    const int code = MatchOperator(text, position, length);
    return code != kNoCode && code != kCodeComplement && code != kCodeNot;
}

}  // namespace

void ReleaseTree(CFormulaNode* node) noexcept
{
    // Rotates the first operand above its parent until the root has none,
    // so every node is freed once and nothing but the tree is needed:
    // linear in the node count whatever the shape.
    while (node != nullptr) {
        // For "1+2" the 1 becomes the root with "+" as its third operand and is deleted, which
        // leads back to "+". The 2 then moves to the first slot and goes the same way, and "+" is
        // deleted last. The child's old third operand must be saved in the parent's first slot
        // before it is overwritten.
        if (CFormulaNode* child = node->m_Operands[0]) {
            node->m_Operands[0] = child->m_Operands[2];
            child->m_Operands[2] = node;
            node = child;
        } else if (node->m_Operands[1] != nullptr) {
            node->m_Operands[0] = node->m_Operands[1];
            node->m_Operands[1] = nullptr;
        } else {
            CFormulaNode* rest = node->m_Operands[2];
            delete node;
            node = rest;
        }
    }
}

// Relies on the function codes being contiguous; a new one has to lie within this range or extend
// it.
bool IsFunction(int code) noexcept { return code >= kCodeAbs && code <= kCodeHypot; }

// Each group is represented by its lowest code, so classes compare as plain numbers. In "2+3*4"
// the waiting "+" has class 7 and the incoming "*" class 4, so "+" stays until the product is
// built.
int PrecedenceClass(int code) noexcept
{
    if (code >= 0 && code <= 3) return 0;
    if (code >= 4 && code <= 6) return 4;
    if (code == 7 || code == 8) return 7;
    if (code == 9 || code == 10) return 9;
    if (code >= 11 && code <= 14) return 11;
    if (code == 15 || code == 16) return 15;
    if (code == 22 || code == 23) return 22;
    return code;  // 17..21, 24, 25 and the parenthesis and end codes
}

bool IsRightAssociative(int code) noexcept
{
    return (code >= 0 && code <= 3) || (code >= 22 && code <= 24);
}

int ReduceOperators(CParseStacks& stacks, int code) noexcept
{
    const int incoming = PrecedenceClass(code);
    while (stacks.m_OperatorCount > 0) {
        int top = stacks.m_Operators[stacks.m_OperatorCount - 1];
        if (top == kCodeColon && (code == kCodeColon || incoming > PrecedenceClass(kCodeColon))) {
            if (stacks.m_OperatorCount < 2 ||
                stacks.m_Operators[stacks.m_OperatorCount - 2] != kCodeQuestion) {
                return kSyntaxError;
            }
            --stacks.m_OperatorCount;
            top = kCodeQuestion;
        } else if (IsFunction(top)) {
            // Only its ")" closes a function: each argument must be one
            // complete operand, and their number the function's.
            if (code != kCodeClose && code != kCodeEnd) return 0;
            const int slot = stacks.m_OperatorCount - 1;
            const int arguments = stacks.m_FunctionArguments[slot] + 1;
            if (code != kCodeClose || arguments != OperandCountOf(top) ||
                stacks.m_OperandCount != stacks.m_FunctionBase[slot] + arguments) {
                return kSyntaxError;
            }
            const int built = BuildNode(stacks, top);
            if (built != 0) return built;
            --stacks.m_OperatorCount;
            return 0;
        } else {
            const int pending = PrecedenceClass(top);
            if (pending > incoming) return 0;
            if (pending == incoming && IsRightAssociative(top) && IsRightAssociative(code)) return 0;
            if (top == kCodeOpen && code == kCodeClose) {
                --stacks.m_OperatorCount;
                return 0;
            }
            // A "(" reaching this point was never closed: it becomes a node
            // of two operands that has no evaluation rule.
        }
        const int built = BuildNode(stacks, top);
        if (built != 0) return built;
        --stacks.m_OperatorCount;
    }
    return code == kCodeClose ? kSyntaxError : kExpressionDone;
}

CFormulaExpression::CFormulaExpression(CFormulaExpression&& other) noexcept : m_Root(other.m_Root)
{
    other.m_Root = nullptr;
}

CFormulaExpression& CFormulaExpression::operator=(CFormulaExpression&& other) noexcept
{
    // Without this test a self-move would release the tree and leave the expression empty.
    if (this != &other) {
        Clear();
        m_Root = other.m_Root;
        other.m_Root = nullptr;
    }
    return *this;
}

void CFormulaExpression::Clear() noexcept
{
    // A null root is accepted, so clearing twice or clearing an empty expression does nothing.
    ReleaseTree(m_Root);
    m_Root = nullptr;
}

double ReadNumber(std::string_view text, std::size_t& position) noexcept
{
    double value = 0.0;
    double scale = 1.0;
    bool fraction = false;
    std::size_t i = position;
    for (; i < text.size() && (IsDigit(text[i]) || text[i] == '.'); ++i) {
        if (text[i] == '.') {
            fraction = true;  // later points are passed over
        } else if (!fraction) {
            value = value * 10.0 + (text[i] - '0');
        } else {
            scale *= 10.0;
            value += (text[i] - '0') / scale;
        }
    }
    position = i;
    return value;
}

struct CFormulaExpression::Template {
    std::size_t markerCount;
    std::vector<CFormulaNode*>* references;  // with room for every "[" of the text
};

int CFormulaExpression::Parse(std::string_view text) noexcept { return ParseText(text, nullptr); }

int CFormulaExpression::ParseTemplate(std::string_view text, std::size_t markerCount,
                                      std::vector<CFormulaNode*>& references)
{
    Clear();
    const std::size_t first = references.size();
    references.reserve(first + static_cast<std::size_t>(std::count(text.begin(), text.end(), '[')));
    const Template context{markerCount, &references};
    const int result = ParseText(text, &context);
    if (result != 0) references.resize(first);  // their nodes are freed
    return result;
}

int CFormulaExpression::ParseText(std::string_view text, const Template* context) noexcept
{
    Clear();
    CParseStacks stacks;
    bool afterOperand = false;  // a leading "+" or "-" is unary
    std::size_t i = 0;
    int result = 0;
    const std::size_t size = text.size();
    while (result == 0) {
        while (i < size && IsBlank(text[i])) ++i;
        if (i >= size) break;
        if (stacks.m_OperandCount == kMaxPendingOperands) {
            result = kOverCapacity;
            break;
        }
        const char c = text[i];
        if (c == '[' && context != nullptr) {
            // The resolved text holds "-" and digits here, or just digits:
            // one operand either way, and the same tree but for the sign.
            CMarkerReference reference;
            if (afterOperand || stacks.m_OperatorCount == kMaxPendingOperators ||
                !ReadReference(text, i, context->markerCount, reference) || !IsQuantityLetter(reference.m_Letter) ||
                !EndsReference(text, reference.m_Close + 1)) {
                result = kNeedsResolvedText;
                break;
            }
            CFormulaNode* node = new (std::nothrow) CFormulaNode;
            if (node != nullptr) {
                node->m_Code = kNodeReference;
                node->m_Marker = static_cast<std::size_t>(reference.m_Index);
                node->m_Letter = reference.m_Letter;
                context->references->push_back(node);
            }
            result = PushNode(stacks, node);
            afterOperand = true;
            i = reference.m_Close + 1;
            continue;
        }
        if (IsDigit(c) || c == '.') {
            if (afterOperand) {
                result = kSyntaxError;
                break;
            }
            const double value = ReadNumber(text, i);
            CFormulaNode* node = new (std::nothrow) CFormulaNode;
            if (node != nullptr) node->m_Number = value;
            result = PushNode(stacks, node);
            afterOperand = true;
            continue;
        }
        if (const int letter = LetterIndex(c); letter >= 0) {
            if (afterOperand) {
                result = kSyntaxError;
                break;
            }
            const std::size_t start = i;
            while (i < size && LetterIndex(text[i]) >= 0) ++i;
            if (const int function = FunctionCode(text.substr(start, i - start));
                function >= 0 && i < size && text[i] == '(') {
                if (stacks.m_OperatorCount == kMaxPendingOperators) {
                    result = kOverCapacity;
                    break;
                }
                stacks.m_FunctionBase[stacks.m_OperatorCount] = stacks.m_OperandCount;
                stacks.m_FunctionArguments[stacks.m_OperatorCount] = 0;
                stacks.m_Operators[stacks.m_OperatorCount++] = function;
                afterOperand = false;
                ++i;
                continue;
            }
            CFormulaNode* node = new (std::nothrow) CFormulaNode;
            if (node != nullptr) {
                node->m_Code = kNodeVariable;
                node->m_Variable = letter;
            }
            result = PushNode(stacks, node);
            afterOperand = true;
            continue;
        }
        if (c == '(') {
            if (stacks.m_OperatorCount == kMaxPendingOperators) {
                result = kOverCapacity;
                break;
            }
            stacks.m_Operators[stacks.m_OperatorCount++] = kCodeOpen;
            afterOperand = false;
            ++i;
            continue;
        }
        if (c == ')') {
            result = ReduceOperators(stacks, kCodeClose);
            afterOperand = true;
            ++i;
            continue;
        }
        std::size_t length = 0;
        int code = MatchOperator(text, i, length);
        if (code < 0) {
            result = kUnknownCharacter;
            break;
        }
        if (afterOperand && code == kCodeUnaryMinus) code = kCodeMinus;
        if (afterOperand && code == kCodeUnaryPlus) code = kCodePlus;
        result = ReduceOperators(stacks, code);
        if (result != 0) break;
        if (code == kCodeComma && stacks.m_OperatorCount > 0 &&
            IsFunction(stacks.m_Operators[stacks.m_OperatorCount - 1])) {
            // An argument ends: it must be exactly one operand.
            const int slot = stacks.m_OperatorCount - 1;
            if (!afterOperand ||
                stacks.m_OperandCount != stacks.m_FunctionBase[slot] + stacks.m_FunctionArguments[slot] + 1) {
                result = kSyntaxError;
                break;
            }
            ++stacks.m_FunctionArguments[slot];
            afterOperand = false;
            i += length;
            continue;
        }
        if (stacks.m_OperatorCount == kMaxPendingOperators) {
            result = kOverCapacity;
            break;
        }
        stacks.m_Operators[stacks.m_OperatorCount++] = code;
        afterOperand = false;
        i += length;
    }
    if (result == 0) result = ReduceOperators(stacks, kCodeEnd);
    if (result == 0 && stacks.m_OperandCount != 1) {
        result = stacks.m_OperandCount == 0 ? kNoExpression : kSyntaxError;
    }
    if (result != 0) {
        for (int k = 0; k < stacks.m_OperandCount; ++k) ReleaseTree(stacks.m_Operands[k]);
        return result;
    }
    m_Root = stacks.m_Operands[0];
    return 0;
}

}  // namespace edgetriangle::formula
