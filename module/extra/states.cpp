// State in quiva_extra: quiva's own class and members, so that titulo_uf and
// telefone_state answer the very objects quiva.State holds. The name is not
// registered again: quiva_extra has no State of its own.
#include "module/states.hpp"

namespace quiva::py {

EnumClass STATE_CLASS{"builtins.State", STATE_VARIANTS, "quiva"};

}  // namespace quiva::py
