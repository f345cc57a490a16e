// DATA tables: each DATA statement becomes a static array of packed records
// {16-bit kind, pointer}, one per item, closed by a link record that points
// at the module's next table (null after the last). READ and RESTORE walk
// the chain at run time, so the layout is shared with the runtime library.
#include <string>
#include <utility>
#include <vector>

#include "ast/ast.h"
#include "base/cfg.h"

namespace {

constexpr int64_t kKindText = 0x0001, kKindWide = 0x8000, kKindValue = 0x0002, kKindAddress = 0xFFFE,
                  kKindLink = 0xFFFF;

struct DataState {
  Symbol* typeField;  // "type" and "node" of the module's record type
  Symbol* nodeField;
  std::vector<Symbol*> tables;  // the module's tables in source order
  // A RESTORE table of a label that no DATA statement followed directly,
  // with the number of tables made before the label: it starts at the next.
  std::vector<std::pair<Symbol*, int64_t>> pending;
};
DataState ds;

Symbol* descType() {
  if (ast.dataDescType) return ast.dataDescType;
  Symbol* g = symGlobalNamespace();
  Symbol* udt = symUdtBegin(symGlobalList(), &g->ns.hashNode, nullptr, "__ZQ_DATADESC$", nullptr, false, 1, false,
                            SYM_ATTRIB_SHARED, SYM_NEW_KEEPCASE);
  if (!udt) return nullptr;
  ds.typeField = symUdtAddField(udt, "type", 0, nullptr, DT_SHORT, nullptr, 0, 0, 0);
  ds.nodeField = symUdtAddField(udt, "node", 0, nullptr, dtypeAddrOf(DT_ANY), nullptr, 0, 0, 0);
  symUdtEnd(udt, false);
  ast.dataDescType = udt;
  symCtx().dataDescType = udt;
  return udt;
}

void addRecord(AstNode* ini, Symbol* table, int64_t kind, AstNode* node) {
  astTypeIniScopeBegin(ini, table, 0);
  astTypeIniAddAssign(ini, astNewConstInt(kind, DT_SHORT, nullptr), ds.typeField, ds.typeField->dtype, nullptr, 0);
  astTypeIniAddAssign(ini, node, ds.nodeField, ds.nodeField->dtype, nullptr, 0);
  astTypeIniScopeEnd(ini, table);
}

// The last assignment of a table's initialiser: the "node" of its link record.
AstNode* lastAssign(AstNode* ini) {
  AstNode* last = nullptr;
  for (AstNode* item = ini ? ini->left : nullptr; item; item = item->right)
    if (item->cls == AST_NODECLASS_TYPEINI_ASSIGN) last = item;
  return last;
}

}  // namespace

void astDataStmtInit() {
  ast.dataDescType = nullptr;
  ast.dataLastTable = nullptr;
  ast.dataFirstTable = nullptr;
  ast.dataLastLabel = nullptr;
  ds = {};
}

AstNode* astDataStmtBegin() {
  AstNode* head = astNewNode(AST_NODECLASS_DATASTMT, DT_NOTYPE, nullptr);
  head->w1.i = 0;
  return head;
}

AstNode* astDataStmtAdd(AstNode* head, AstNode* expr) {
  AstNode* item = astNewNode(AST_NODECLASS_DATASTMT, DT_NOTYPE, nullptr);
  int64_t kind = kKindValue;
  if (!expr) {
    kind = kKindLink;
  } else if (astGetLiteralSymbol(expr) &&
             (dtypeBasePtr(expr->dtype) == DT_ZSTRING || dtypeBasePtr(expr->dtype) == DT_WSTRING)) {
    kind = dtypeBasePtr(expr->dtype) == DT_WSTRING ? kKindWide : kKindText;
  } else if (expr->cls == AST_NODECLASS_OFFSET) {
    kind = kKindAddress;
  }
  item->w1.i = kind;
  item->left = expr;
  if (head->right) head->right->right = item;
  else head->left = item;
  head->right = item;
  head->w1.i++;
  return item;
}

Symbol* astDataStmtLabelSym(Symbol* label, int64_t count) {
  Symbol* type = descType();
  if (!type) return nullptr;
  std::string name;
  ArrayDimension dim{0, 0};
  // The label the table starts at: its table is its own, so two labels of
  // one name (in different procedures) have a table each.
  Symbol* owner = label;
  if (!label) {
    // Whether the label has named a table already is kept on the label
    // itself: a freed label's address may come back as a new label's.
    Symbol* last = symCtx().lastLabel;
    if (last && !last->lbl.namedData) {
      last->lbl.namedData = 1;
      ast.dataLastLabel = last;
      owner = last;
    }
    dim.ubound = count - 1;
  }
  Symbol* table = owner ? owner->lbl.dataTable : nullptr;
  // A label defined earlier starts at the first table made after it.
  if (!table && label && label->lbl.defined && label->lbl.dataSerial < int64_t(ds.tables.size()))
    table = label->lbl.dataTable = ds.tables[size_t(label->lbl.dataSerial)];
  if (!table) {
    name = owner ? std::string("_{zqdata}_") + owner->name : std::string(symNewLabelName());
    // The name is taken by another label's table.
    if (owner && symLookupByNameAndClass(symGlobalNamespace(), name, SYM_VAR, true, false))
      name = symNewLabelName();
    table = symAddVariable(name, symNewLabelName(), DT_STRUCT, type, 0, 1, &dim,
                           SYM_ATTRIB_SHARED | SYM_ATTRIB_STATIC, SYM_VAR_KEEPCASE | SYM_VAR_GLOBALNS);
    if (table) table->var.prevData = nullptr;
    if (owner) owner->lbl.dataTable = table;
    if (table && label && label->lbl.defined) ds.pending.push_back({table, label->lbl.dataSerial});
  } else if (!label) {
    symSetArrayDims(table, 1, &dim);
    symVarAddDescriptor(table);
  }
  if (table) table->stats |= SYM_STATS_QUEUED;
  return table;
}

void astDataStmtEnd(AstNode* head) {
  astDataStmtAdd(head, nullptr);
  Symbol* table = astDataStmtLabelSym(nullptr, head->w1.i);
  AstNode* item = head->left;
  head->left = head->right = nullptr;
  if (!table) {
    for (AstNode* next; item; item = next) {
      next = item->right;
      astDeleteTree(item->left);
      astFreeNode(item);
    }
    return;
  }
  AstNode* ini = astTypeIniBegin(DT_STRUCT, ast.dataDescType, -1, 0);
  astTypeIniScopeBegin(ini, table, -1);
  const int64_t wcharSize = symWcharSize();
  for (AstNode* next; item; item = next) {
    next = item->right;
    AstNode* expr = item->left;
    switch (item->w1.i) {
      case kKindText: {
        Symbol* lit = astGetLiteralSymbol(expr);
        addRecord(ini, table, lit->length - 1, astNewAddrOf(expr));
        break;
      }
      case kKindWide: {
        Symbol* lit = astGetLiteralSymbol(expr);
        addRecord(ini, table, lit->length / wcharSize + 0x7FFF, astNewAddrOf(expr));
        break;
      }
      case kKindValue: {
        std::string text = astConstToStr(expr);  // consumes the constant
        addRecord(ini, table, int64_t(text.size()), astNewAddrOf(astNewStrLiteral(text.c_str())));
        break;
      }
      case kKindAddress: addRecord(ini, table, kKindAddress, expr); break;
      default: addRecord(ini, table, kKindLink, astNewConstInt(0, DT_INTEGER, nullptr)); break;
    }
    astFreeNode(item);
  }
  astTypeIniScopeEnd(ini, table);
  astTypeIniEnd(ini, -1);
  table->var.initTree = ini;

  if (Symbol* previous = ast.dataLastTable) {
    if (AstNode* link = lastAssign(previous->var.initTree)) {
      astDeleteTree(link->left);
      link->left = astNewAddrOf(astNewVar(table, 0, DT_NOTYPE, nullptr));
    }
  }
  table->var.prevData = ast.dataLastTable;
  ast.dataLastTable = table;
  if (!ast.dataFirstTable) ast.dataFirstTable = table;
  ds.tables.push_back(table);
}

void astDataLabelDefined(Symbol* label) {
  label->lbl.dataSerial = int64_t(ds.tables.size());
  if (label->lbl.dataTable) ds.pending.push_back({label->lbl.dataTable, label->lbl.dataSerial});
}

void astDataStmtModuleEnd() {
  for (auto [table, serial] : ds.pending) {
    // Taken by the DATA statement right after its label, or done already.
    if (table->var.initTree) continue;
    Symbol* next = serial < int64_t(ds.tables.size()) ? ds.tables[size_t(serial)] : nullptr;
    if (next == table) continue;
    // One link record to the next table; after the last one READ finds no data.
    AstNode* ini = astTypeIniBegin(DT_STRUCT, ast.dataDescType, -1, 0);
    astTypeIniScopeBegin(ini, table, -1);
    addRecord(ini, table, kKindLink,
              next ? astNewAddrOf(astNewVar(next, 0, DT_NOTYPE, nullptr)) : astNewConstInt(0, DT_INTEGER, nullptr));
    astTypeIniScopeEnd(ini, table);
    astTypeIniEnd(ini, -1);
    table->var.initTree = ini;
    // Written out with the chained tables, after the one it links to (they
    // are written from the last back to the first).
    Symbol*& before = next ? next->var.prevData : ast.dataLastTable;
    table->var.prevData = before;
    before = table;
  }
  ds.pending.clear();
}
