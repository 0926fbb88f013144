#pragma once
// The state of one GravaDados run: the statements prepared on the ERP connection, the
// column types of the tables written, and what the whole run shares (default price
// region, company parameters, the answer).
#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "integracao/TProcJovECommerce.h"
#include "jovlib/data/FieldDef.h"
#include "jovlib/db/JovQuery.h"
#include "jovlib/db/StatementBatch.h"

struct TProcJovECommerce::Gravacao {
  db::TJovQuery leCliente;      // the ENTIDADE row of one code
  db::TJovQuery clientePedido;  // the same, locked until the group's commit
  db::TJovQuery cliente;        // the customer insert or update
  db::TJovQuery pedido;
  db::TJovQuery item;
  db::TJovQuery reserva;
  db::TJovQuery logPedido;  // an order's LOG_INTEGRACAO row, committed with the order

  // Column types per physical table, read once per run.
  std::map<std::string, data::FieldDefs> colunas;

  std::string regiaoPadrao;
  std::string financeiro, bloqueio, colecao;  // company parameters VEN 210, 160, 230
  bool resposta = true;
  // The write broke off (or a commit failed): which orders are in is not known, so the
  // back-channel and the start date wait for the next pass.
  bool interrompida = false;

  // The group of orders written since the last commit: their numbers and platform keys,
  // logged as written once the group is committed.
  std::vector<std::pair<std::string, std::string>> grupo;
  // When the group began (the last commit): how long it has held its locks.
  std::chrono::steady_clock::time_point inicioGrupo;
  // The customer whose row clientePedido holds, locked in this group ("" when none).
  std::string clienteTravado;
  // False while an order is being undone: its rollback failing leaves the group unknown.
  bool grupoIntegro = true;

  // The CDSPedItens rows (record numbers) of each order, grouped once per pass.
  std::map<std::string, std::vector<int>> itensPorPedido;

  // The order's rows sent together once it is complete (items, reservations, its
  // LOG_INTEGRACAO row): in one round trip on PostgreSQL. Each row's failure is reported
  // by its entry in falhasLote.
  db::StatementBatch lote;
  std::vector<std::function<void(const std::exception&)>> falhasLote;
  // Queues the statement of `q` with its values now.
  void Enfileira(db::TJovQuery& q, std::function<void(const std::exception&)> falha) {
    lote.Add(q);
    falhasLote.push_back(std::move(falha));
  }

  // The order being written.
  std::string numero;                       // its ERP number
  std::string chave;                        // the platform key the duplicate check looks for
  std::string chaveMsg;                     // the platform key messages show
  std::string clierp;                       // its ERP customer
  const std::vector<int>* itens = nullptr;  // its CDSPedItens rows
};

// Gives `q` the statement `texto` with fresh parameters (no value, no type).
inline void NovoTexto(db::TJovQuery& q, const std::string& texto) {
  q.Params().Clear();
  q.SQL().SetText(texto);
}
