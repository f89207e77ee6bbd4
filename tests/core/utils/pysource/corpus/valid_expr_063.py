match.case
