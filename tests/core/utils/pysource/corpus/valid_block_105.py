lambda *, k: 0
