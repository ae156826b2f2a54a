"""Runs the release tool: python3 scripts/release_tool COMMAND ... (see cli.py)."""
import os
import sys

# Run as a folder, this file is a script of its own: the package is found
# beside it.
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from release_tool.cli import main  # noqa: E402

sys.exit(main(sys.argv[1:]))
