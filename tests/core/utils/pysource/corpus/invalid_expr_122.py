fu'x'
