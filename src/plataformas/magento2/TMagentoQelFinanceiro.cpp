// The store's status of an imported order applied to its ERP row: blocked while payment is
// pending, released when processing, its items cancelled when cancelled while blocked.
#include <exception>

#include "jovlib/db/JovQuery.h"
#include "jovlib/db/JovTransaction.h"
#include "plataformas/magento2/TMagentoQel.h"

void TMagentoQel::RegrasStatus(const std::string& numero, const std::string& id,
                               const std::string& status) {
  if (numero.empty()) return;  // not in the ERP: nothing to change
  const auto contem = [&status](const char* texto) {
    return status.find(texto) != std::string::npos;
  };
  if (contem("PENDING_PAYMENT")) {
    // A released order stays released: the store's list may lag behind its payment.
    if (!VerificaFinanceiroPedido(numero, "1")) AtualizaFinanceiroPedido(numero, "0");
  } else if (contem("PROCESSING")) {
    if (VerificaFinanceiroPedido(numero, "0")) AtualizaFinanceiroPedido(numero, "1");
  } else if (contem("CANCELED")) {
    if (VerificaFinanceiroPedido(numero, "0"))
      CancelaPedido(numero);  // leaves items already cancelled as they are
    else if (VerificaFinanceiroPedido(numero, "1"))
      RegistraLog("O pedido " + numero + " do ERP (PED_CLI " + id +
                      ") não pode ser cancelado no ERP porque o mesmo já está liberado no "
                      "financeiro.",
                  "E");
  }
}

void TMagentoQel::AtualizaFinanceiroPedido(const std::string& numero, const std::string& valor) {
  if (valor == "1") return LiberaFinanceiro(numero);
  auto query = NovaQuery();
  query->SQL().Add("UPDATE " + DBLocal("PEDIDO") + " SET ");
  query->SQL().Add("FINANCEIRO = :FINANCEIRO");
  query->SQL().Add("WHERE NUMERO = :NUMERO");
  query->ParamByName("FINANCEIRO").SetAsString(valor);
  query->ParamByName("NUMERO").SetAsString(numero);
  query->ExecSQL();
  FTransaction->CommitRetaining();
  RegistraLog("Atualizado o status no financeiro do pedido no ERP para Bloqueado", "I");
}

bool TMagentoQel::VerificaFinanceiroPedido(const std::string& numero, const std::string& valor) {
  auto query = NovaQuery();
  query->SQL().Add("SELECT FINANCEIRO FROM " + DBLocal("PEDIDO"));
  query->SQL().Add("WHERE NUMERO = :NUMERO");
  query->ParamByName("NUMERO").SetAsString(numero);
  query->Open();
  const std::string atual = query->Eof() ? "" : query->FieldByName("FINANCEIRO").AsString();
  return atual == valor;
}
