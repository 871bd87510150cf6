from quiva_cli import main

raise SystemExit(main())
