#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// Arithmetic expressions over doubles: numbers, one-letter variables,
// parentheses and the operators below, parsed by a two-stack
// operator-precedence method into a tree and evaluated without recursion.
//
// Operator codes (table order): "~" 0, "!" 1, unary "-" 2, unary "+" 3,
// "*" 4, "/" 5, "%" 6, "+" 7, "-" 8, "<<" 9, ">>" 10, "<" 11, ">" 12,
// "<=" 13, ">=" 14, "==" 15, "!=" 16, "&" 17, "^" 18, "|" 19, "&&" 20,
// "||" 21, "?" 22, ":" 23, "=" 24, "," 25; "(" 100, ")" 101, end of text 999.
// Functions, a lower-case name directly followed by "(": "abs(" 200,
// "sqrt(" 201, "min(" 202, "max(" 203, "hypot(" 204; their arguments are
// separated by "," at the function's own level. Any other letter sequence,
// or a name not directly followed by "(", is a variable.
//
// Codes of Parse and Evaluate: 0 success; -1 capacity (32 pending operands
// or operators, a tree deeper than 31 levels, or no memory for a node);
// -2 syntax; -3 a character that starts no token; -4 a node without an
// evaluation rule ("~", "%", "<<", ">>", "&", "^", "|", an unclosed "(");
// -5 division by zero; -6 "=" without a variable on its left; -7 empty
// text or no tree; -8 a function outside its domain (sqrt of a negative
// value). A function with the wrong number of arguments, an empty argument
// or no closing ")" is a syntax error (-2).
namespace edgetriangle::formula {

constexpr int kNodeReference = -4;
constexpr int kNodeNumber = -3;
constexpr int kNodeVariable = -2;
constexpr int kCodeOpen = 100;
constexpr int kCodeClose = 101;
constexpr int kCodeEnd = 999;
constexpr int kCodeAbs = 200;
constexpr int kCodeSqrt = 201;
constexpr int kCodeMin = 202;
constexpr int kCodeMax = 203;
constexpr int kCodeHypot = 204;
constexpr int kMaxPendingOperands = 32;
constexpr int kMaxPendingOperators = 32;
constexpr int kMaxTreeLevels = 31;

// Codes of Parse and Evaluate (above).
constexpr int kExpressionDone = 0;
constexpr int kOverCapacity = -1;
constexpr int kSyntaxError = -2;
constexpr int kUnknownCharacter = -3;
constexpr int kNoRule = -4;
constexpr int kDivisionByZero = -5;
constexpr int kAssignWithoutVariable = -6;
constexpr int kNoExpression = -7;
constexpr int kOutsideDomain = -8;
// ParseTemplate only: a reference whose value's text would join its
// neighbours' tokens, or one a capacity could refuse by its sign alone.
constexpr int kNeedsResolvedText = -9;

struct CFormulaNode {
    int m_Code = kNodeNumber;  // kNodeNumber, kNodeVariable or an operator code
    double m_Number = 0.0;
    int m_Variable = 0;        // 0 for a/A .. 25 for z/Z
    CFormulaNode* m_Operands[3] = {nullptr, nullptr, nullptr};  // owned
    // kNodeReference: the marker (index) and letter it names, and how its
    // value's text reads: m_Number the digits, m_Negative a unary minus in
    // front, m_Divisor the right operand of "/" or "%".
    std::size_t m_Marker = 0;
    char m_Letter = 0;
    bool m_Negative = false;
    bool m_Divisor = false;
};

// A number's digits and points from `position` on, as the parser reads
// them (later points are passed over); `position` ends after them.
double ReadNumber(std::string_view text, std::size_t& position) noexcept;

// Frees a tree of any depth without recursion and without allocating.
void ReleaseTree(CFormulaNode* root) noexcept;

// The precedence class of a code; a lower class binds tighter.
int PrecedenceClass(int code) noexcept;
bool IsRightAssociative(int code) noexcept;

// True for the codes of the functions.
bool IsFunction(int code) noexcept;

// The parser's pending operands and operators. For a pending function the
// slots beside its operator hold the operand count when it opened and the
// arguments separated so far.
struct CParseStacks {
    CFormulaNode* m_Operands[kMaxPendingOperands] = {};
    int m_OperandCount = 0;
    int m_Operators[kMaxPendingOperators] = {};
    int m_OperatorCount = 0;
    int m_FunctionBase[kMaxPendingOperators] = {};
    int m_FunctionArguments[kMaxPendingOperators] = {};
};

// Reduces the pending operators that bind at least as tight as the incoming
// code; ")" also removes its "(" or builds its function's node, the end of
// the text empties the stack (an unclosed function is a syntax error).
// 0, or -1 (no memory), -2, -5, -6.
int ReduceOperators(CParseStacks& stacks, int code) noexcept;

class CFormulaExpression {
public:
    CFormulaExpression() = default;
    CFormulaExpression(const CFormulaExpression&) = delete;
    CFormulaExpression& operator=(const CFormulaExpression&) = delete;
    CFormulaExpression(CFormulaExpression&& other) noexcept;
    CFormulaExpression& operator=(CFormulaExpression&& other) noexcept;
    ~CFormulaExpression() { Clear(); }

    // Releases the current tree, then parses the whole text; on success
    // m_Root holds the tree, on failure it stays null. A NUL byte counts as
    // a character like any other (and starts no token, -3), so text behind
    // it is never silently dropped.
    int Parse(std::string_view text) noexcept;
    // Parses a formulation text with its marker references (below
    // `markerCount`, of a quantity letter) kept as kNodeReference leaves,
    // appended to `references` in text order. Where the resolved text's
    // tokens would depend on the values (a reference after an operand or
    // before anything but an operator, ")" or the end; one that meets the
    // operator capacity), or the text holds any other "[": -9. The tree
    // then evaluates, once each leaf holds its value's text, as the
    // resolved text would parse and evaluate. May throw std::bad_alloc
    // (references), leaving no tree.
    int ParseTemplate(std::string_view text, std::size_t markerCount, std::vector<CFormulaNode*>& references);
    // Writes the value only on success. Variables read as 0.0; "&&", "||"
    // and "?" evaluate only the operands they need.
    int Evaluate(double& value) const noexcept;
    void Clear() noexcept;

    CFormulaNode* m_Root = nullptr;  // owned

private:
    struct Template;
    int ParseText(std::string_view text, const Template* references) noexcept;
};

}  // namespace edgetriangle::formula
