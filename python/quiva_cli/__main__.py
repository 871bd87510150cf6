from quiva_cli.main import main

raise SystemExit(main())
