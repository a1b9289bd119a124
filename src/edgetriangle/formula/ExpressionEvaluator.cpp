#include "edgetriangle/formula/ExpressionParser.h"

#include <cmath>

namespace edgetriangle::formula {
namespace {

// One node on the current path from the root; the results of its operands collect here until the
// node itself can be computed.
struct Frame {
    const CFormulaNode* node;
    int done;          // operands evaluated so far
    double values[3];  // their values, in evaluation order
};

double Truth(bool value) noexcept { return value ? 1.0 : 0.0; }

}  // namespace

int CFormulaExpression::Evaluate(double& value) const noexcept
{
    if (m_Root == nullptr) return kNoExpression;
    Frame frames[kMaxTreeLevels];
    int depth = 0;
    auto enter = [&](const CFormulaNode* node) noexcept -> int {
        if (node == nullptr) return kSyntaxError;
        if (depth == kMaxTreeLevels) return kOverCapacity;
        if (node->m_Code == 24 &&
            (node->m_Operands[0] == nullptr || node->m_Operands[0]->m_Code != kNodeVariable)) {
            return kAssignWithoutVariable;
        }
        frames[depth++] = Frame{node, 0, {0.0, 0.0, 0.0}};
        return 0;
    };
    if (const int entered = enter(m_Root); entered != 0) return entered;

    for (;;) {
        Frame& frame = frames[depth - 1];
        const CFormulaNode* node = frame.node;
        const int code = node->m_Code;
        const int done = frame.done;
        const double a = frame.values[0];
        const double b = frame.values[1];
        int next = -1;  // the operand to evaluate next, -1 when the node is complete
        double result = 0.0;
        if (code == kNodeNumber) {
            result = node->m_Number;
        } else if (code == kNodeReference) {
            // The text's unary minus over the digits is one level deeper.
            if (node->m_Negative && depth == kMaxTreeLevels) return kOverCapacity;
            result = node->m_Negative ? -node->m_Number : node->m_Number;
        } else if (code == kNodeVariable) {
            result = 0.0;  // variables have no storage
        } else if (code >= 0 && code <= 3) {
            if (done < 1) {
                next = 0;
            } else if (code == 0) {
                return kNoRule;  // "~" parses but has no rule
            } else {
                result = code == 1 ? Truth(a == 0.0) : code == 2 ? -a : a;
            }
        } else if (code == kCodeAbs || code == kCodeSqrt) {
            if (done < 1) {
                next = 0;
            } else if (code == kCodeAbs) {
                result = std::fabs(a);
            } else {
                if (!(a >= 0.0)) return kOutsideDomain;
                result = std::sqrt(a);
            }
        } else if (code == 20 || code == 21) {
            if (done == 0) {
                next = 0;
            } else if (done == 1) {
                if (code == 20 && a == 0.0) {
                    result = 0.0;
                } else if (code == 21 && !(a == 0.0)) {
                    result = 1.0;
                } else {
                    next = 1;
                }
            } else {
                result = Truth(!(b == 0.0));
            }
        } else if (code == 22) {
            if (done == 0) {
                next = 0;
            } else if (done == 1) {
                next = !(a == 0.0) ? 1 : 2;  // the chosen branch's value lands in values[1]
            } else {
                result = b;
            }
        } else if (done < 2) {
            // Every other node has two operands, an unclosed "(" included;
            // codes without a rule fail once their operands are evaluated.
            next = done;
        } else {
            switch (code) {
            case 4: result = a * b; break;
            case 5:
                if (b == 0.0) return kDivisionByZero;
                result = a / b;
                break;
            case 7: result = a + b; break;
            case 8: result = a - b; break;
            case 11: result = Truth(a < b); break;
            case 12: result = Truth(a > b); break;
            case 13: result = Truth(a <= b); break;
            case 14: result = Truth(a >= b); break;
            case 15: result = Truth(a == b); break;
            case 16: result = Truth(!(a == b)); break;
            case 24: result = b; break;  // nothing is stored
            case 25: result = b; break;
            case kCodeMin: result = std::fmin(a, b); break;
            case kCodeMax: result = std::fmax(a, b); break;
            case kCodeHypot: result = std::hypot(a, b); break;
            default: return kNoRule;
            }
        }

        if (next >= 0) {
            if (const int entered = enter(node->m_Operands[next]); entered != 0) return entered;
            continue;
        }
        --depth;
        if (depth == 0) {
            value = result;
            return 0;
        }
        Frame& parent = frames[depth - 1];
        parent.values[parent.done++] = result;
    }
}

}  // namespace edgetriangle::formula
