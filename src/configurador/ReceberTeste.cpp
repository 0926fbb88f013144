/*
 * Builds the fixtures of the receivables import tests. GravaXlsx turns a Folha, rows of cells that
 * are empty, text, number or date, into a one-sheet xlsx file with libxlsxwriter, and Pasta owns a
 * fresh temporary folder for such files and removes it on destruction. FolhaMoIP, FolhaPagarMe and
 * FolhaYapay return the rows of each sheet layout, and PreparaTitulos writes the orders, open
 * titles and accounting rows those sheets line up with. The amounts and order keys in the sheets
 * are chosen to meet the titles PreparaTitulos inserts.
 */
#include "configurador/ReceberTeste.h"

#include <unistd.h>
#include <xlsxwriter.h>

#include <filesystem>
#include <stdexcept>

#include "ErpTeste.h"

namespace configurador::teste {

// A workbook as the payment services send it: texts, numbers and date cells.
void GravaXlsx(const std::string& arquivo, const Folha& linhas) {
  // Rows and columns are zero-based: Folha row l and cell c land in sheet row l, column c.
  lxw_workbook* livro = workbook_new(arquivo.c_str());
  lxw_worksheet* folha = workbook_add_worksheet(livro, nullptr);
  lxw_format* data = workbook_add_format(livro);
  // Date cells get this display format; texts and numbers are written unformatted.
  format_set_num_format(data, "dd/mm/yyyy");
  for (size_t l = 0; l < linhas.size(); ++l)
    for (size_t c = 0; c < linhas[l].size(); ++c) {
      const Valor& v = linhas[l][c];
      auto lin = static_cast<lxw_row_t>(l);
      auto col = static_cast<lxw_col_t>(c);
      // At most one alternative matches a cell; an empty (monostate) cell matches none and is left
      // blank.
      if (auto* t = std::get_if<std::string>(&v))
        worksheet_write_string(folha, lin, col, t->c_str(), nullptr);
      if (auto* n = std::get_if<double>(&v)) worksheet_write_number(folha, lin, col, *n, nullptr);
      if (auto* d = std::get_if<Dia>(&v)) {
        // Year, month and day, with the time at midnight.
        lxw_datetime dt = {d->ano, static_cast<uint8_t>(d->mes), static_cast<uint8_t>(d->dia), 0, 0,
                           0};
        worksheet_write_datetime(folha, lin, col, &dt, data);
      }
    }
  // The file is only written on close, so this is where write errors show.
  if (workbook_close(livro) != LXW_NO_ERROR) throw std::runtime_error("could not write " + arquivo);
}

Pasta::Pasta() {
  std::string modelo = (std::filesystem::temp_directory_path() / "receber_XXXXXX").string();
  // mkdtemp replaces XXXXXX in place with a unique suffix and creates the folder.
  pasta_ = mkdtemp(modelo.data());
}

Pasta::~Pasta() {
  // Removes the folder with everything written into it.
  std::filesystem::remove_all(pasta_);
}

Folha FolhaMoIP() {
  // Gross is net plus fee: 97.5 + 2.5 = 100 meets title 000100/1, and 48 + 2 = 50 meets one of the
  // two M-1002 titles. The dates come as a date cell, a text with time and plain texts. The Saque
  // row has empty cells and only eight columns.
  return {{T("ID"), T("Descrição"), T("Parcela"), T("Parcelas"), T("Líquido"), T("Bruto"),
           T("Taxa"), T("Data"), T("Forma"), T("Pedido"), T("Id Próprio")},
          {T("PAY-123456789012"), T("Pedido M-1001"), 1.0, 1.0, 97.5, 100.0, 2.5, Dia{2026, 12, 5},
           T("Cartão"), T("P1"), T("M-1001")},
          {T("PAY-223456789012"), T("Pedido M-1002"), 1.0, 1.0, 48.0, 50.0, 2.0,
           T("05/12/2026 10:11:12"), T("Cartão"), T("P2"), T("M-1002")},
          {T("PAY-323456789012"), T("Pedido M-9999"), 1.0, 1.0, 10.0, 10.0, 0.0, T("05/12/2026"),
           T("Boleto"), T("P3"), T("M-9999")},
          {T("PAY-000000000000"), T("Saque"), {}, {}, 5.0, {}, {}, T("05/12/2026")},
          {T("PAY-423456789012"), T("Pedido M-1003"), 1.0, 1.0, 78.0, 80.0, 2.0, T("06/12/2026"),
           T("Cartão"), T("P4"), T("M-1003")}};
}

Folha FolhaPagarMe() {
  auto linha = [](const char* data, const char* id, const char* proposta, const char* parcela,
                  const char* taxa, const char* valor, const char* estorno, const char* pedido) {
    // Fifteen columns, all text: date at 0, id at 2, instalment at 5, fee at 11, amount at 12,
    // chargeback at 13 and order key at 14. Amounts are in hundredths, so 9750 and the fee's 250
    // make 10000, that is 100.00 for M-1001, and the chargeback 8000 is 80.00, the M-1003 title.
    return std::vector<Valor>{T(data),    {},        T(id),    T(proposta), T("cartao"),
                              T(parcela), T("pago"), {},       {},          {},
                              {},         T(taxa),   T(valor), T(estorno),  T(pedido)};
  };
  return {{T("Data"), {}, T("Id")},
          linha("05/12/2026", "tr_0001234567890", "07/12/2026", "1", "-250", "9750", "", "M-1001"),
          linha("05/12/2026", "tr_0009999999999", "07/12/2026", "1", "0", "100", "", ""),
          linha("06/12/2026", "tr_0009876543210", "08/12/2026", "2", "250", "0", "8000", "M-1003")};
}

Folha FolhaYapay() {
  auto linha = [](const char* data, const char* id, const char* pedido, double valor,
                  const char* parcela) {
    // Eleven columns, with the amount as a number at 5 and the instalment text at 10.
    return std::vector<Valor>{T(data), {}, T(id), T("Venda"), T(pedido), valor,
                              {},      {}, {},    {},         T(parcela)};
  };
  // Order 200 appears with instalment 2, then a zero-amount row, then instalment 1 on the next
  // day; 201 has "Única" and 202 an empty instalment.
  return {{T("Data"), {}, T("Transação")},
          linha("05/12/2026", "Y1", "200", 57.0, "2"),
          linha("05/12/2026", "Y2", "201", 38.0, "Única"),
          linha("05/12/2026", "Y0", "200", 0.0, "1"),
          linha("05/12/2026", "Y3", "202", 19.0, ""),
          linha("06/12/2026", "Y4", "200", 58.0, "1")};
}

void PreparaTitulos(db::TJovDatabase& conexao) {
  // CONTAC is added first because the final UPDATE of the list fills it for client 00001.
  erpteste::Executa(conexao, "ALTER TABLE ENTIDADE_001 ADD CONTAC VARCHAR(20)");
  // Among the titles, 000101 is split into two of 50, 000201 uses the suffix /01, and 000202 has
  // 10 of its 30 already paid.
  for (const char* sql :
       {"INSERT INTO PEDIDO_001 (NUMERO, CODCLI, PED_CLI) VALUES ('000100', '00001', 'M-1001')",
        "INSERT INTO PEDIDO_001 (NUMERO, CODCLI, PED_CLI) VALUES ('000101', '00001', 'M-1002')",
        "INSERT INTO PEDIDO_001 (NUMERO, CODCLI, PED_CLI) VALUES ('000102', '00001', 'M-1003')",
        "INSERT INTO PEDIDO_001 (NUMERO, CODCLI, PED_CLI) VALUES ('000200', '00001', 'EC200')",
        "INSERT INTO PEDIDO_001 (NUMERO, CODCLI, PED_CLI) VALUES ('000201', '00001', 'EC201')",
        "INSERT INTO PEDIDO_001 (NUMERO, CODCLI, PED_CLI) VALUES ('000202', '00001', 'EC202')",
        "INSERT INTO RECEBER_001 (NUMERO, PEDIDO, CODCLI, CLASSE, BANCO, VALOR2, STATUS) "
        "VALUES ('000100/1', '000100', '00001', 'VEN', '001', 100, 'N')",
        "INSERT INTO RECEBER_001 (NUMERO, PEDIDO, CODCLI, CLASSE, BANCO, VALOR2, STATUS) "
        "VALUES ('000101/1', '000101', '00001', 'VEN', '001', 50, 'N')",
        "INSERT INTO RECEBER_001 (NUMERO, PEDIDO, CODCLI, CLASSE, BANCO, VALOR2, STATUS) "
        "VALUES ('000101/2', '000101', '00001', 'VEN', '001', 50, 'N')",
        "INSERT INTO RECEBER_001 (NUMERO, PEDIDO, CODCLI, CLASSE, BANCO, VALOR2, STATUS) "
        "VALUES ('000102/1', '000102', '00001', 'VEN', '001', 80, 'N')",
        "INSERT INTO RECEBER_001 (NUMERO, PEDIDO, CODCLI, CLASSE, BANCO, VALOR2, STATUS) "
        "VALUES ('000200/1', '000200', '00001', 'ECO', '001', 60, 'N')",
        "INSERT INTO RECEBER_001 (NUMERO, PEDIDO, CODCLI, CLASSE, BANCO, VALOR2, STATUS) "
        "VALUES ('000200/2', '000200', '00001', 'ECO', '001', 60, 'N')",
        "INSERT INTO RECEBER_001 (NUMERO, PEDIDO, CODCLI, CLASSE, BANCO, VALOR2, STATUS) "
        "VALUES ('000201/01', '000201', '00001', 'ECO', '001', 40, 'N')",
        "INSERT INTO RECEBER_001 (NUMERO, PEDIDO, CODCLI, CLASSE, BANCO, VALOR2, VALOR_PAGO, "
        "STATUS) VALUES ('000202/1', '000202', '00001', 'ECO', '001', 30, 10, 'N')",
        "INSERT INTO CADCONTA_001 (CONTA, DESCRICAO, BANCO, PENDENTE) "
        "VALUES ('CX1', 'Conta E-Commerce', '341', 'N')",
        "INSERT INTO HISTCP_001 (HISTORICO, DESCRICAO, SITUACAO) "
        "VALUES ('01', 'Recebimento E-Commerce', 'P')",
        "INSERT INTO EMP_PARAM (CODIGO, TIPO, EMPRESA, VALOR) VALUES (30, 'FIN', '001', 'S')",
        "INSERT INTO CLASSE_CONTA_001 (CONTA, HISTORICO, CLASSE, CARTEIRA, CODCLI, CONTA_CONT) "
        "VALUES ('CX1', '0', '0', '0', '0', '1.1.1')",
        "INSERT INTO CLASSE_CONTA_001 (CONTA, HISTORICO, CLASSE, CARTEIRA, CODCLI, CONTA_CONT) "
        "VALUES ('CX1', '01', '0', '0', '0', '1.1.2')",
        "INSERT INTO NAT_CONTA_001 (CODIGO, TIPO, CONTA_C, CONTA_D) "
        "VALUES ('1.1.2', 'VF', '2.1.1', '0')",
        "INSERT INTO CONTA_CONT_001 (CODIGO, TIPO, DESCRICAO) VALUES ('3.1.1', 'RC', 'Taxas')",
        "UPDATE ENTIDADE_001 SET CONTAC = '1.3.1' WHERE CODCLI = '00001'"})
    erpteste::Executa(conexao, sql);
}

}  // namespace configurador::teste
