// For tests that run passes in separate processes, as two programs pointed at one ERP
// would: one pass of a connector whose platform is a fixed list of two new customers and
// three orders. Usage: passo_teste HOME PREFIX (PREFIX starts every order key). Exit 0 on
// success, 3 when another pass held the lock, 1 otherwise.
#include <iostream>

#include "integracao/GravaDadosTeste.h"
#include "rtl/DateTime.h"
#include "rtl/Files.h"

using namespace gravateste;

namespace {

Linha Cliente(const std::string& codCli, const std::string& cnpj, const std::string& nome) {
  return {{"CODCLI", codCli}, {"CNPJ", cnpj}, {"NOME", nome}, {"ENDERECO", "Rua A"}};
}

Linha Pedido(const std::string& numero, const std::string& codCli, const std::string& pedCli) {
  const rtl::TDateTime emissao = rtl::EncodeDate(2024, 5, 10);
  return {{"NUMERO", numero},
          {"CODCLI", codCli},
          {"PED_CLI", pedCli},
          {"DT_EMISSAO", emissao},
          {"DTDIGITA", emissao}};
}

Linha Item(const std::string& numero) {
  return {{"NUMERO", numero}, {"CODIGO", "1001"}, {"COR", "001"},      {"TAM", "M"},
          {"QTDE", 1.0},      {"PRECO", 10.0},    {"PRECO_ORIG", 10.0}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: passo_teste HOME PREFIX\n";
    return 2;
  }
  rtl::SetProgramFolder(argv[1]);
  const std::string prefixo = argv[2];
  Importacao d;
  d.clientes = {Cliente("c1", "123.456.789-09", "Maria Souza"),
                Cliente("c2", "11.444.777/0001-61", "Loja Exemplo Ltda")};
  d.pedidos = {Pedido("p1", "c1", prefixo + "1"), Pedido("p2", "c2", prefixo + "2"),
               Pedido("p3", "c1", prefixo + "3")};
  d.itens = {Item("p1"), Item("p2"), Item("p3")};
  ConectorTeste conector(d);
  if (conector.Executa()) return 0;
  return conector.OutraExecucaoEmAndamento() ? 3 : 1;
}
